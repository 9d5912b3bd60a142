#pragma once

#include <csetjmp>
#include <cstdint>

#include "platform/failure_numbers.h"
#include "platform/platform.h"
#include "textio/text_file.h"

// The frame of every run: start-up, the failure checks, and the one stop sequence that
// every end of a run goes through. A stop ends the run, not the process: it goes back to
// RunUntilStopped, and the frame says how the run ended.
namespace velk {

inline constexpr std::uint16_t SolverModule = 0;
inline constexpr FailureLocation NoLocation = {0, 0};

inline constexpr std::uint16_t StackSize = 16384;
inline constexpr std::uint16_t StackReserve = 512;
// Stack bytes one active routine of the program holds besides its locals: its arguments,
// the way back and the saved frame link.
inline constexpr std::uint16_t CallOverhead = 32;

// Makes the frame ready for a run on the given system: no failure pending, both text files
// Closed with no name. The process's own set-up (its signals, its standard streams) is its
// main's, never a run's.
void StartUp(Frame& frame, const platform::System& system);
// Runs body, a run on the frame, until it returns or the run stops, whichever comes first:
// true when it stopped. Every stop of the run goes on here; the frames between hold nothing
// to clean up.
template <typename Body> bool RunUntilStopped(Frame& frame, Body&& body) {
  if (setjmp(frame.stopped) != 0) {
    return true;
  }
  body();
  return false;
}
// The stops of the two checks below, out of line: the stop request first, then the
// failure the check found.
[[noreturn]] void StopAtFileCheck(Frame& frame, Place place);
[[noreturn]] void StopAtStackCheck(Frame& frame, Place place);

// Returns only while no failure is pending; the stop request also stops the run here.
inline void CheckFileResult(Frame& frame, Place place) {
  if ((__atomic_load_n(frame.system.stop, __ATOMIC_RELAXED) | frame.failureCode) != 0) {
    StopAtFileCheck(frame, place);
  }
}
// Returns only when frameSize + StackReserve is below the free stack, the calls that are
// active (the caller included) each holding CallOverhead bytes.
inline void CheckStackRoom(Frame& frame, std::uint16_t frameSize, std::uint16_t activeCalls,
                           Place place) {
  const long free = long{StackSize} - long{activeCalls} * CallOverhead;
  if (platform::StopRequested(frame.system) || long{frameSize} + StackReserve >= free) {
    StopAtStackCheck(frame, place);
  }
}

[[noreturn]] void FailureStop(Frame& frame, std::int16_t errorNumber, FailureLocation location);
[[noreturn]] void NormalEnd(Frame& frame);
[[noreturn]] void UserBreak(Frame& frame);
// Records the status and the location, closes the open text files and, when there is a
// location, forms the report line; then the run is over. Giving the interrupt back, writing
// the report line and ending with the low 8 bits of the status are the process's, once
// its run is over.
[[noreturn]] void StopProgram(Frame& frame, std::uint16_t status, FailureLocation location);

} // namespace velk
