#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What velk-batch needs of the operating system around its runs, which the platform layer
// makes: one file for each system (system_posix.cpp, system_windows.cpp) behind these
// calls. A handle is the system's own, as in the platform layer: a descriptor on POSIX, a
// kernel handle on Windows (which fits in 32 bits). An error is the system's own code: an
// errno value, or a code of GetLastError.
namespace batch::system {

// The handles a batch reads its list from and writes to.
struct Streams {
  int list;     // the folders' names, when the command line names none
  int output;   // the failed folders' lines, or the JSON lines with --jsonl -
  int messages; // the progress line, the summary and velk-batch's own failures
};

// Standard input, output and error; one that the process was started without is the null
// device.
Streams StandardStreams();

// The words of the command line after the program's name, in UTF-8 on every system: argv
// as it is on POSIX, the process's UTF-16 command line converted on Windows.
std::vector<std::string> Arguments(int argc, const char* const* argv);

// The cores this process may run on; at least 1.
unsigned CoreCount();

// Whether the handle is a terminal, to which lines are written one at a time.
bool IsTerminal(int handle);

// Whether the handle reads what is typed at a terminal (a console on Windows).
bool IsTerminalInput(int handle);

// Whether the handle is a terminal on which a line is redrawn in place ("\r" and the escape
// that clears the line's rest, which a Windows console is told to read): on POSIX, not where
// TERM is unset or "dumb".
bool CanRedrawLine(int handle);

// How long a write waits, once the stop has come, for a reader to take more of its text.
inline constexpr int GiveUpSeconds = 3;
// What WriteText returns when, after the stop, no reader took any more of the text for
// GiveUpSeconds. No error of the system is negative.
inline constexpr int NotTaken = -1;

// Writes the text, again after a partial write or a signal, while no stop has come (stop may
// be null); once *stop is nonzero, only while a reader takes it. UTF-8, which a Windows
// console is handed as UTF-16. 0, NotTaken, or the error of the write that failed; text is
// left holding what was not written.
int WriteText(int handle, std::string_view& text, const int* stop);

// The whole text, as WriteText writes it: 0, NotTaken, or the error.
inline int WriteAll(int handle, std::string_view text, const int* stop = nullptr) {
  return WriteText(handle, text, stop);
}

// What ReadList returns beside a count of bytes: nothing came within about a tenth of a
// second (the caller looks at its stop and asks again), or the read failed.
inline constexpr std::ptrdiff_t NothingYet = -1;
inline constexpr std::ptrdiff_t ReadFailed = -2;

// Reads what has come of the list, up to size bytes: their count, 0 at the end of the list,
// NothingYet, or ReadFailed with the error set.
std::ptrdiff_t ReadList(int handle, char* bytes, std::size_t size, int& error);

// Whether a CR before a list's LF belongs to the line end: where no file's name may hold a
// CR (Windows), whose tools end their lines with CR LF.
extern const bool crLfEndsLine;

// Whether the word "/?" asks for the help, as it does of the system's own programs
// (Windows).
extern const bool slashQuestionIsHelp;

// The keys that end what is typed at a terminal, in the words of --help: Ctrl-D on POSIX.
extern const char endOfTerminalInput[];

// What CreateOutputFile returns when the stop came while the open waited (a FIFO that
// nobody reads).
inline constexpr int OpenStopped = -2;

// Creates the file of the UTF-8 name, or empties it: 0 and the handle, OpenStopped, or the
// error. An open that a signal cuts short is made again while no stop has come.
int CreateOutputFile(const std::string& name, const int* stop, int& handle);
// 0, or the error of the close; the handle is released in either case.
int CloseFile(int handle);

// The system's words for an error, in UTF-8, without a line end.
std::string ErrorText(int error);

// A file as the system knows it whatever its name: its device and its number there (on
// Windows, its volume's serial number and its index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that the handle has open; false where it has none.
bool IdentityOfHandle(int handle, FileIdentity& identity);
// The identity of the file of the UTF-8 name, links followed, or of the file `leaf` in the
// folder; false where there is none (no such file, or it cannot be looked at).
bool IdentityOf(const std::string& name, FileIdentity& identity);
bool IdentityIn(const std::string& folder, const char* leaf, FileIdentity& identity);

// Called first by each worker thread: the system's files opened and closed on the thread
// then wait for no other thread, where the system allows it.
void SeparateFileTable();

// The calling thread, so that another may wake it from a call of the system that it waits
// in (an open of a FIFO that nobody writes): the call returns cut short and sees the stop.
// Only once the user's interrupt has been recorded (platform::InterruptFlag set): a POSIX
// thread is sent the signal that set it (platform::InterruptSignal), which then only sets
// the flag again; on Windows its synchronous I/O is cancelled, which the platform layer
// takes for the interrupt.
class Wakeable {
public:
  Wakeable();
  ~Wakeable();
  Wakeable(const Wakeable&) = delete;
  Wakeable& operator=(const Wakeable&) = delete;

  void Wake() const;

private:
  std::uintptr_t thread;
};

} // namespace batch::system
