/* velk: the solver of velk as a library. Each call is one run, exactly as the program velk
 * would make it: the same numbers read, the same passes, the same result or failure number
 * and report line. Any number of calls may run at once, on different threads; a call
 * changes nothing of its host process (no signal disposition, no standard stream).
 *
 * C++: velk::Solve, velk::SolveFolder and velk::Solver below. C and other languages'
 * foreign-function interfaces: velk_solve and velk_solve_folder. */
#ifndef VELK_VELK_H
#define VELK_VELK_H

#include <stddef.h>
#include <stdint.h>

#include "velk/version.h" /* VELK_VERSION_MAJOR, _MINOR, _PATCH and VELK_VERSION "x.y.z" */

/* What the shared library libvelk.so exports: the calls of this header, and nothing else. */
#if defined(__GNUC__) && !defined(_WIN32)
#define VELK_API __attribute__((visibility("default")))
#else
#define VELK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* How a run ended. number is 0 when it solved the network, and result is then the amount
 * that reached the sink, the number velk writes to velk.out. Otherwise number is the failure
 * number, which is velk's exit status (2 no such file, 3 no such folder, 5 access refused,
 * 106 an invalid number, 201 a network the tables cannot hold, 255 stopped, ...; velk(1)
 * lists them all), result is 0, and report holds the line velk prints for it, such as
 * "Runtime error 106 at 0000:0008.\r\n", or is empty where velk prints none (255). */
typedef struct velk_outcome {
  int32_t result;
  int16_t number;
  char report[34]; /* NUL-terminated; 33 bytes and the NUL, or empty */
} velk_outcome;

/* Solves the network whose velk.in text is the size bytes at data; no file is touched, so
 * only a number (106) or a limit (201) can fail, or the stop (255). data may be NULL when
 * size is 0 (an empty velk.in); a NULL data with a nonzero size fails with 14, a bad address,
 * at the first read. stop may be NULL; else the run ends with 255 soon after *stop becomes
 * nonzero (set it with an atomic store, from any thread or a signal handler). */
VELK_API velk_outcome velk_solve(const void* data, size_t size, const int* stop);

/* Does what velk started in folder does: reads folder/velk.in and writes folder/velk.out,
 * or keeps an older velk.out on a failure. The path is bytes (UTF-8 on Windows) of any
 * length. A folder that does not exist or is not a folder fails with 3, one that cannot be
 * searched with 5, and one that cannot be opened for another reason with that reason's
 * number: 4 no further file can be opened, and on POSIX 36 a name of the path longer than
 * its file system allows, 40 a path that loops through symbolic links, or the system's own
 * errno value.
 *
 * stop as for velk_solve, with two differences. A run that waits for the other end of a
 * FIFO or for a device (a velk.in that no program writes yet, a velk.out that none reads)
 * ends soon after the stop too, on POSIX; on Windows such a wait does not see the stop. And
 * once the run has emptied an older velk.out to write its result, it no longer heeds the
 * stop: the result is written whole and the call returns as it would have without the stop,
 * so that a stop never leaves velk.out empty. */
VELK_API velk_outcome velk_solve_folder(const char* folder, const int* stop);

#ifdef __cplusplus
} /* extern "C" */

#include <memory>
#include <string_view>

namespace velk {

using Outcome = velk_outcome;

// What a run needs for its tables, its search and its files, made once and used for one
// run after another: a thread that solves many networks keeps one Solver. A Solver runs one
// call at a time; different Solvers run at once.
class VELK_API Solver {
public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // velk_solve and velk_solve_folder, on this Solver's state.
  Outcome Solve(std::string_view input, const int* stop = nullptr);
  Outcome SolveFolder(const char* folder, const int* stop = nullptr);

private:
  struct State;
  std::unique_ptr<State> state;
};

// One call on a Solver of its own.
VELK_API Outcome Solve(std::string_view input, const int* stop = nullptr);
VELK_API Outcome SolveFolder(const char* folder, const int* stop = nullptr);

} // namespace velk
#endif

#endif
