#pragma once

#include <cstdint>

#include "platform/failure_numbers.h"

// The frame of every run: start-up, the failure checks, and the one stop sequence that
// every end of a run goes through.
namespace velk {

// Names the call of CheckFileResult or CheckStackRoom (or a limit check) that stopped a run.
using Place = std::uint16_t;

// Where a failure was detected. The pair 0, 0 is no location: a stop without a report line.
struct FailureLocation {
  std::uint16_t module;
  Place place;
};

inline constexpr std::uint16_t SolverModule = 0;
inline constexpr FailureLocation NoLocation = {0, 0};

inline constexpr std::uint16_t StackSize = 16384;
inline constexpr std::uint16_t StackReserve = 512;
// Stack bytes one active routine of the program holds besides its locals: its arguments,
// the way back and the saved frame link.
inline constexpr std::uint16_t CallOverhead = 32;

// The status the stop sequence recorded; the process exit status is its low 8 bits.
extern std::uint16_t exitStatus;

// Resets the text files and failureCode, opens any closed standard stream on /dev/null, and
// takes over the user's interrupt and the signals of file operations.
void StartUp();
// Returns only while no failure is pending; the user's interrupt also stops the run here.
void CheckFileResult(Place place);
// Returns only when frameSize + StackReserve is below the free stack, the calls that are
// active (the caller included) each holding CallOverhead bytes.
void CheckStackRoom(std::uint16_t frameSize, std::uint16_t activeCalls, Place place);

[[noreturn]] void FailureStop(std::int16_t errorNumber, FailureLocation location);
[[noreturn]] void NormalEnd();
[[noreturn]] void UserBreak();
// Closes the open text files, gives the interrupt back, writes the report line when there
// is a location, and ends the process with the low 8 bits of status.
[[noreturn]] void StopProgram(std::uint16_t status, FailureLocation location);

} // namespace velk
