// velk-batch's system calls on Windows: kernel handles, the codes of GetLastError, UTF-16
// names, arguments and console text, cancelled I/O to wake a thread.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h> // after windows.h, whose types it takes

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <thread>

#include "batch/system.h"

namespace batch::system {

namespace {

// As in the platform layer: a kernel handle fits in 32 bits, sign-extended.
HANDLE AsHandle(int handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }
int AsInt(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

constexpr DWORD ListWaitMilliseconds = 100;
constexpr DWORD PipePeekMilliseconds = 10;  // a pipe cannot be waited for: it is looked into
constexpr wchar_t EndOfConsoleInput = 0x1A; // Ctrl-Z, which a console's user types to end

// The UTF-16 of UTF-8 text; with MB_ERR_INVALID_CHARS, false for bytes that are not UTF-8,
// else each of them becomes U+FFFD.
bool Widen(std::string_view text, std::wstring& wide, DWORD flags) {
  wide.clear();
  if (text.empty()) {
    return true;
  }
  const auto length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int units = MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
  if (units == 0) {
    return false;
  }
  wide.resize(static_cast<std::size_t>(units));
  return MultiByteToWideChar(CP_UTF8, flags, text.data(), length, wide.data(), units) == units;
}

std::string Narrow(const wchar_t* wide, int units) {
  if (units <= 0) {
    return {};
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  (void)WideCharToMultiByte(CP_UTF8, 0, wide, units, text.data(), length, nullptr, nullptr);
  return text;
}

bool Stopped(const int* stop) {
  return stop != nullptr && __atomic_load_n(stop, __ATOMIC_RELAXED) != 0;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// A standard handle; where the process has none (started detached, or by a program that
// gave it none), the null device, as POSIX's main opens /dev/null.
int StandardStream(DWORD which, DWORD access) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return AsInt(handle);
}

// A console's text is UTF-16: it is written as such, whatever the console's code page.
int WriteConsoleText(HANDLE console, std::string_view& text) {
  std::wstring wide;
  (void)Widen(text, wide, 0);
  for (std::size_t at = 0; at < wide.size();) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 16384));
    if (WriteConsoleW(console, wide.data() + at, count, &written, nullptr) == 0) {
      return static_cast<int>(GetLastError());
    }
    if (written == 0) {
      return ERROR_WRITE_FAULT;
    }
    at += written;
  }
  text = {};
  return 0;
}

// A console's typed lines come as UTF-16, turned into UTF-8 here: at most size bytes, three
// for each UTF-16 unit at most.
std::ptrdiff_t ReadConsoleText(HANDLE console, char* bytes, std::size_t size, int& error) {
  if (WaitForSingleObject(console, ListWaitMilliseconds) == WAIT_TIMEOUT) {
    return NothingYet;
  }
  wchar_t wide[4096];
  const auto room = static_cast<DWORD>(std::min<std::size_t>(std::size(wide), size / 3));
  DWORD got = 0;
  SetLastError(ERROR_SUCCESS);
  if (ReadConsoleW(console, wide, room, &got, nullptr) == 0) {
    error = static_cast<int>(GetLastError());
    return ReadFailed;
  }
  if (got == 0) {
    // Ctrl-C ends the read of a line with nothing, and the interrupt is recorded.
    return GetLastError() == ERROR_OPERATION_ABORTED ? NothingYet : 0;
  }
  if (wide[0] == EndOfConsoleInput) {
    return 0;
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(got), bytes,
                                         static_cast<int>(size), nullptr, nullptr);
  if (length == 0) {
    error = static_cast<int>(GetLastError());
    return ReadFailed;
  }
  return length;
}

} // namespace

Streams StandardStreams() {
  return {StandardStream(STD_INPUT_HANDLE, GENERIC_READ),
          StandardStream(STD_OUTPUT_HANDLE, GENERIC_WRITE),
          StandardStream(STD_ERROR_HANDLE, GENERIC_WRITE)};
}

// argv holds the words in the system's ANSI code page, which cannot hold every name: the
// words are taken from the UTF-16 command line instead, split by the same rules.
std::vector<std::string> Arguments(int argc, const char* const* argv) {
  int count = 0;
  wchar_t** const words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) {
    return {argv + std::min(argc, 1), argv + argc};
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(Narrow(words[i], lstrlenW(words[i])));
  }
  LocalFree(static_cast<void*>(words));
  return arguments;
}

// The cores of the process's affinity: those that `start /affinity` leaves it.
unsigned CoreCount() {
  DWORD_PTR process = 0;
  DWORD_PTR all = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &all) != 0 && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

// A console redraws a line with the escapes of a terminal once it is told to read them;
// one that cannot be told (before Windows 10) shows no progress line.
bool IsTerminal(int handle) {
  const HANDLE console = AsHandle(handle);
  DWORD mode = 0;
  if (GetConsoleMode(console, &mode) == 0) {
    return false;
  }
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool CanRedrawLine(int handle) { return IsTerminal(handle); }

// A console's input has a mode, as its output does; a file, a pipe or NUL has none.
bool IsTerminalInput(int handle) {
  DWORD mode = 0;
  return GetConsoleMode(AsHandle(handle), &mode) != 0;
}

// A write that waits can only be cancelled, by the wake of its thread (Wakeable): a write
// cancelled before the stop is made again; after it, again until no reader has taken any of
// the text for GiveUpSeconds. A thread that nobody wakes waits as long as the write does.
int WriteText(int handle, std::string_view& text, const int* stop) {
  using Clock = std::chrono::steady_clock;
  const HANDLE file = AsHandle(handle);
  if (IsConsole(file)) {
    return WriteConsoleText(file, text);
  }
  Clock::time_point progress = Clock::now();
  while (!text.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30U));
    const bool wrote = WriteFile(file, text.data(), count, &written, nullptr) != 0;
    text.remove_prefix(written);
    if (written > 0 || !Stopped(stop)) {
      progress = Clock::now();
    }
    if (wrote && written == 0) {
      return ERROR_WRITE_FAULT;
    }
    if (!wrote && GetLastError() != ERROR_OPERATION_ABORTED) {
      return static_cast<int>(GetLastError());
    }
    if (Clock::now() - progress > std::chrono::seconds(GiveUpSeconds)) {
      return NotTaken;
    }
  }
  return 0;
}

std::ptrdiff_t ReadList(int handle, char* bytes, std::size_t size, int& error) {
  const HANDLE list = AsHandle(handle);
  const DWORD type = GetFileType(list);
  if (type == FILE_TYPE_CHAR && IsConsole(list)) {
    return ReadConsoleText(list, bytes, size, error);
  }
  // A read blocks until a pipe holds bytes: it is read once it does. A pipe that cannot be
  // looked into (wine's for a POSIX pipe) is read at once, the thread woken at the stop.
  DWORD waiting = 0;
  if (type == FILE_TYPE_PIPE && PeekNamedPipe(list, nullptr, 0, nullptr, &waiting, nullptr) != 0) {
    if (waiting == 0) {
      Sleep(PipePeekMilliseconds);
      return NothingYet;
    }
    size = std::min<std::size_t>(size, waiting);
  } else if (type == FILE_TYPE_PIPE && GetLastError() == ERROR_BROKEN_PIPE) {
    return 0; // the writer has closed it
  }
  DWORD got = 0;
  if (ReadFile(list, bytes, static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30U)), &got,
               nullptr) == 0) {
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
      return 0;
    }
    if (code == ERROR_OPERATION_ABORTED) {
      return NothingYet;
    }
    error = static_cast<int>(code);
    return ReadFailed;
  }
  return static_cast<std::ptrdiff_t>(got);
}

const bool crLfEndsLine = true; // no name holds a CR, and a list written here ends its lines so

const bool slashQuestionIsHelp = true; // as of cmd's own commands
const char endOfTerminalInput[] = "Ctrl-Z, then Enter";

// A file is created without waiting for a reader, as a named pipe is: the stop is not needed.
int CreateOutputFile(const std::string& name, const int* /*stop*/, int& handle) {
  std::wstring wide;
  if (!Widen(name, wide, MB_ERR_INVALID_CHARS)) {
    return static_cast<int>(GetLastError());
  }
  const HANDLE opened =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return static_cast<int>(GetLastError());
  }
  handle = AsInt(opened);
  return 0;
}

int CloseFile(int handle) {
  return CloseHandle(AsHandle(handle)) != 0 ? 0 : static_cast<int>(GetLastError());
}

// The system's message, in the user's language, and the code, by which it is looked up.
std::string ErrorText(int error) {
  wchar_t* message = nullptr;
  const DWORD units = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = Narrow(message, static_cast<int>(units));
  LocalFree(message);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return (text.empty() ? "error" : text + " ") + "(code " + std::to_string(error) + ")";
}

bool IdentityOfHandle(int handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(AsHandle(handle), &information) == 0) {
    return false;
  }
  identity = {information.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) |
                  information.nFileIndexLow};
  return true;
}

bool IdentityOf(const std::string& name, FileIdentity& identity) {
  std::wstring wide;
  if (!Widen(name, wide, MB_ERR_INVALID_CHARS)) {
    return false;
  }
  // Opened for no access at all, which no other program's sharing refuses.
  const HANDLE file =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = IdentityOfHandle(AsInt(file), identity);
  (void)CloseHandle(file);
  return known;
}

// A folder named with the \\?\ prefix takes no "/" for a separator.
bool IdentityIn(const std::string& folder, const char* leaf, FileIdentity& identity) {
  return IdentityOf(folder + "\\" + leaf, identity);
}

// Windows gives no thread a handle table of its own.
void SeparateFileTable() {}

Wakeable::Wakeable() : thread(0) {
  HANDLE self = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                      THREAD_TERMINATE, FALSE, 0) != 0) {
    thread = reinterpret_cast<std::uintptr_t>(self);
  }
}

Wakeable::~Wakeable() {
  if (thread != 0) {
    (void)CloseHandle(reinterpret_cast<HANDLE>(thread));
  }
}

void Wakeable::Wake() const {
  if (thread != 0) {
    (void)CancelSynchronousIo(reinterpret_cast<HANDLE>(thread));
  }
}

} // namespace batch::system
