#include "textio/failure_stop.h"

#include <cstring>

#include "platform/platform.h"
#include "textio/text_file.h"

namespace velk {

std::uint16_t exitStatus = 0;

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// "Runtime error NNN at MMMM:PPPP." CR LF: 33 bytes.
constexpr char ReportTemplate[] = "Runtime error 000 at 0000:0000.\r\n";
constexpr std::uint16_t ReportLength = sizeof ReportTemplate - 1;
constexpr int NumberField = 14;
constexpr int ModuleField = 21;
constexpr int PlaceField = 26;

void PutHex(char* field, std::uint16_t value) {
  for (int digit = 3; digit >= 0; --digit) {
    field[digit] = HexDigits[value & 0xFU];
    value = static_cast<std::uint16_t>(value >> 4U);
  }
}

void WriteReportLine(std::uint16_t errorNumber, FailureLocation location) {
  char line[sizeof ReportTemplate];
  std::memcpy(line, ReportTemplate, sizeof line);
  const unsigned number = errorNumber & 0xFFU;
  line[NumberField] = static_cast<char>('0' + number / 100);
  line[NumberField + 1] = static_cast<char>('0' + number / 10 % 10);
  line[NumberField + 2] = static_cast<char>('0' + number % 10);
  PutHex(line + ModuleField, location.module);
  PutHex(line + PlaceField, location.place);
  platform::WriteStandardOutput(line, ReportLength);
}

} // namespace

void StartUp() {
  failureCode = 0;
  exitStatus = 0;
  BindName(inputFile, "");
  BindName(outputFile, "");
  platform::KeepStandardStreamsOpen();
  platform::TakeOverSignals();
}

void CheckFileResult(Place place) {
  if (platform::InterruptRequested()) {
    UserBreak();
  }
  if (failureCode != 0) {
    FailureStop(failureCode, {SolverModule, place});
  }
}

void CheckStackRoom(std::uint16_t frameSize, std::uint16_t activeCalls, Place place) {
  if (platform::InterruptRequested()) {
    UserBreak();
  }
  const long free = long{StackSize} - long{activeCalls} * CallOverhead;
  if (long{frameSize} + StackReserve >= free) {
    FailureStop(failure::StackOverflowError, {SolverModule, place});
  }
}

void FailureStop(std::int16_t errorNumber, FailureLocation location) {
  StopProgram(static_cast<std::uint16_t>(errorNumber), location);
}

void NormalEnd() { StopProgram(failure::None, NoLocation); }

void UserBreak() { StopProgram(failure::BreakExitStatus, NoLocation); }

void StopProgram(std::uint16_t status, FailureLocation location) {
  exitStatus = status;
  // A file that is not open stays as it is; only failureCode can change here, and nothing
  // reads it any more.
  CloseFile(inputFile);
  CloseFile(outputFile);
  platform::GiveBackInterrupt();
  if (location.module != 0 || location.place != 0) {
    WriteReportLine(status, location);
  }
  platform::EndProcess(static_cast<std::uint8_t>(exitStatus & 0xFFU));
}

} // namespace velk
