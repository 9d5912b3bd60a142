#include "textio/failure_stop.h"

#include <cstring>

#include "textio/text_file.h"

namespace velk {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

constexpr char ReportTemplate[] = "Runtime error 000 at 0000:0000.\r\n";
static_assert(sizeof ReportTemplate == ReportLength + 1);
constexpr int NumberField = 14;
constexpr int ModuleField = 21;
constexpr int PlaceField = 26;

void PutHex(char* field, std::uint16_t value) {
  for (int digit = 3; digit >= 0; --digit) {
    field[digit] = HexDigits[value & 0xFU];
    value = static_cast<std::uint16_t>(value >> 4U);
  }
}

void FormReportLine(char* line, std::uint16_t errorNumber, FailureLocation location) {
  std::memcpy(line, ReportTemplate, sizeof ReportTemplate);
  const unsigned number = errorNumber & 0xFFU;
  line[NumberField] = static_cast<char>('0' + number / 100);
  line[NumberField + 1] = static_cast<char>('0' + number / 10 % 10);
  line[NumberField + 2] = static_cast<char>('0' + number % 10);
  PutHex(line + ModuleField, location.module);
  PutHex(line + PlaceField, location.place);
}

} // namespace

void StartUp(Frame& frame, const platform::System& system) {
  frame.failureCode = 0;
  frame.exitStatus = 0;
  frame.location = NoLocation;
  frame.reportLine[0] = '\0';
  frame.system = platform::Kept(system);
  frame.folderHandle = -1;
  BindName(frame.inputFile, "");
  BindName(frame.outputFile, "");
}

void StopAtFileCheck(Frame& frame, Place place) {
  if (platform::StopRequested(frame.system)) {
    UserBreak(frame);
  }
  FailureStop(frame, frame.failureCode, {SolverModule, place});
}

void StopAtStackCheck(Frame& frame, Place place) {
  if (platform::StopRequested(frame.system)) {
    UserBreak(frame);
  }
  FailureStop(frame, failure::StackOverflowError, {SolverModule, place});
}

void FailureStop(Frame& frame, std::int16_t errorNumber, FailureLocation location) {
  StopProgram(frame, static_cast<std::uint16_t>(errorNumber), location);
}

void NormalEnd(Frame& frame) { StopProgram(frame, failure::None, NoLocation); }

void UserBreak(Frame& frame) { StopProgram(frame, failure::BreakExitStatus, NoLocation); }

void StopProgram(Frame& frame, std::uint16_t status, FailureLocation location) {
  frame.exitStatus = status;
  frame.location = location;
  // A file that is not open stays as it is; only failureCode can change here, and nothing
  // reads it any more.
  CloseFile(frame, frame.inputFile);
  CloseFile(frame, frame.outputFile);
  if (frame.folderHandle >= 0) {
    (void)platform::CloseHandle(frame.system, frame.folderHandle);
    frame.folderHandle = -1;
  }
  if (location.module != 0 || location.place != 0) {
    FormReportLine(frame.reportLine, status, location);
  }
  std::longjmp(frame.stopped, 1);
}

} // namespace velk
