#pragma once

#include <cstdio>
#include <string>

#include "textio/failure_stop.h"

// The report line of a run that the check at `place` stopped with `number`.
inline std::string ReportLine(int number, velk::Place place) {
  char line[40];
  std::snprintf(line, sizeof line, "Runtime error %03d at 0000:%04X.\r\n", number, place);
  return line;
}
