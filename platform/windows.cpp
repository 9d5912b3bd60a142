// The platform layer on Windows: files through the Win32 API, by UTF-16 names, in binary;
// failures by the system's own codes (its table below); the console's Ctrl-C and Ctrl-Break
// as the user's interrupt.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>
#undef CreateFile // the platform's own service, not the Win32 macro

#include <cerrno>
#include <cstdint>

#include "platform/failure_numbers.h"
#include "platform/platform.h"

namespace velk::platform {

namespace {

// A kernel handle fits in 32 bits, sign-extended, so that 32- and 64-bit processes can share
// it: the layer's int handles are the system's own.
HANDLE AsHandle(int handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }
int AsInt(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

// A failed call's result: -1, its code in errno.
int Failed(DWORD code) {
  errno = static_cast<int>(code);
  return -1;
}

// The longest path the system takes, in UTF-16 units, with the \\?\ that lifts MAX_PATH.
constexpr DWORD LongestPath = 32768;

// The full path of a name in UTF-16: as \\?\ and the full path, so that no part of it is
// limited to MAX_PATH; 0, or a code of the system.
DWORD FullPath(const wchar_t* wide, wchar_t (&path)[LongestPath]) {
  constexpr wchar_t Prefix[] = L"\\\\?\\";
  constexpr wchar_t UncPrefix[] = L"\\\\?\\UNC";
  wchar_t* const full = path + 7; // room for the longer prefix
  const DWORD length = GetFullPathNameW(wide, LongestPath - 8, full, nullptr);
  if (length == 0 || length >= LongestPath - 8) {
    return length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
  }
  if (full[0] == L'\\' && full[1] == L'\\') { // \\server\share, or already \\?\ or \\.\ .
    if (full[2] == L'?' || full[2] == L'.') {
      lstrcpyW(path, full);
      return 0;
    }
    lstrcpyW(path, UncPrefix);
    lstrcpyW(path + 7, full + 1); // \\?\UNC\server\share
    return 0;
  }
  lstrcpyW(path, Prefix);
  lstrcpyW(path + 4, full);
  return 0;
}

// Other runs may open the files at the same time: velk.out is shared for writing, so that a
// run that overlaps another waits for its lock (LockFileEx) instead of failing.
constexpr DWORD Shared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file of a folder opened before, by its name there: the system's own open in a folder,
// which no path of the folder limits.
int OpenInFolder(int folder, wchar_t* name, Opening opening) {
  UNICODE_STRING relative{};
  relative.Length = static_cast<USHORT>(lstrlenW(name) * sizeof(wchar_t));
  relative.MaximumLength = relative.Length;
  relative.Buffer = name;
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, AsHandle(folder),
                             nullptr);
  const bool create = opening == Opening::Output;
  IO_STATUS_BLOCK status{};
  HANDLE opened = nullptr;
  const NTSTATUS result = NtCreateFile(
      &opened, (create ? GENERIC_WRITE : GENERIC_READ) | SYNCHRONIZE, &attributes, &status, nullptr,
      FILE_ATTRIBUTE_NORMAL, Shared, create ? FILE_OPEN_IF : FILE_OPEN,
      FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  return result < 0 ? Failed(RtlNtStatusToDosError(result)) : AsInt(opened);
}

int SystemOpen(void* /*context*/, int folder, const char* name, Opening opening,
               const int* /*stop*/) {
  wchar_t wide[LongestPath];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, LongestPath) == 0) {
    return Failed(GetLastError());
  }
  if (folder != CurrentFolder) {
    return OpenInFolder(folder, wide, opening);
  }
  wchar_t path[LongestPath];
  if (const DWORD code = FullPath(wide, path); code != 0) {
    return Failed(code);
  }
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (opening == Opening::Output) {
    // Not emptied here: only the run that holds the lock may empty the file.
    opened = CreateFileW(path, GENERIC_WRITE, Shared, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  } else if (opening == Opening::Folder) {
    opened = CreateFileW(path, FILE_READ_ATTRIBUTES, Shared, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    if (opened != INVALID_HANDLE_VALUE &&
        (GetFileInformationByHandle(opened, &information) == 0 ||
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
      ::CloseHandle(opened);
      return Failed(ERROR_DIRECTORY);
    }
  } else {
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS: as velk.in it is access denied.
    opened = CreateFileW(path, GENERIC_READ, Shared, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  }
  return opened == INVALID_HANDLE_VALUE ? Failed(GetLastError()) : AsInt(opened);
}

std::int16_t WindowsErrorNumber(void* context, Operation operation, int error);

ssize_t SystemRead(void* context, int handle, void* bytes, std::size_t count, const int* /*stop*/) {
  DWORD got = 0;
  if (ReadFile(AsHandle(handle), bytes, static_cast<DWORD>(count), &got, nullptr) != 0) {
    return static_cast<ssize_t>(got);
  }
  const DWORD code = GetLastError();
  if (WindowsErrorNumber(context, Operation::Read, static_cast<int>(code)) == failure::None) {
    return 0; // the end of the input: a pipe whose writer closed it, or the end of the file
  }
  return Failed(code);
}

ssize_t SystemWrite(void* /*context*/, int handle, const void* bytes, std::size_t count,
                    const int* /*stop*/) {
  DWORD written = 0;
  if (WriteFile(AsHandle(handle), bytes, static_cast<DWORD>(count), &written, nullptr) != 0) {
    return static_cast<ssize_t>(written);
  }
  return Failed(GetLastError());
}

int SystemClose(void* /*context*/, int handle) {
  return ::CloseHandle(AsHandle(handle)) != 0 ? 0 : Failed(GetLastError());
}

bool Stopped(const int* stop) { return __atomic_load_n(stop, __ATOMIC_RELAXED) != 0; }

// As on POSIX: the lock is asked for without blocking, again every millisecond while another
// handle holds it, so that a stop ends the wait on any thread. It belongs to the handle, so
// two runs of one process exclude each other as two processes do.
int SystemClaim(void* /*context*/, int handle, const int* stop) {
  const HANDLE file = AsHandle(handle);
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return LeftAsItIs; // a pipe or a device is neither locked nor emptied
  }
  for (;;) {
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole) != 0) {
      break;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED) {
      break; // a file system without locks: written without one, as on POSIX
    }
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
      return Failed(code);
    }
    if (Stopped(stop)) {
      return Failed(ERROR_OPERATION_ABORTED);
    }
    Sleep(1);
  }
  // The file as the lock found it: one that holds a text is kept from a stop that came
  // before here; after the stop has been looked at for the last time, it is emptied.
  LARGE_INTEGER size{};
  if ((GetFileSizeEx(file, &size) == 0 || size.QuadPart != 0) && Stopped(stop)) {
    return Failed(ERROR_OPERATION_ABORTED);
  }
  LARGE_INTEGER start{};
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file) == 0) {
    return Failed(GetLastError());
  }
  return Emptied;
}

int interruptFlag = 0;
bool interruptTakenOver = false;

BOOL WINAPI RecordInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE; // closing the console, logging off, shutting down: the system's way
  }
  __atomic_store_n(&interruptFlag, 1, __ATOMIC_RELAXED);
  return TRUE;
}

constexpr unsigned Bit(Operation operation) { return 1U << static_cast<unsigned>(operation); }

constexpr unsigned AtOpen = Bit(Operation::Open);
constexpr unsigned AtFolder = Bit(Operation::Folder); // an open too, but of a folder
constexpr unsigned AtCreate = Bit(Operation::Create);
constexpr unsigned AtRead = Bit(Operation::Read);
constexpr unsigned AtWrite = Bit(Operation::Write);
constexpr unsigned AtClose = Bit(Operation::Close);

struct Translation {
  DWORD first, last; // the codes
  unsigned operations;
  std::int16_t number;
};

// How the system's codes become the program's failure numbers, the first row that holds
// the code at the operation. Its low codes are the DOS numbers themselves.
constexpr Translation translations[] = {
    {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, AtOpen, failure::NoSuchFile},
    // A folder that is missing itself, as on POSIX.
    {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, AtFolder, failure::NoSuchPath},
    {ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND, AtOpen | AtCreate | AtFolder, failure::NoSuchPath},
    {ERROR_INVALID_NAME, ERROR_INVALID_NAME, AtOpen | AtCreate | AtFolder, failure::NoSuchPath},
    {ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME, AtOpen | AtCreate | AtFolder, failure::NoSuchPath},
    {ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE, AtOpen | AtCreate | AtFolder,
     failure::NoSuchPath},
    {ERROR_DIRECTORY, ERROR_DIRECTORY, AtOpen | AtCreate | AtFolder, failure::NoSuchPath},
    {ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES, AtOpen | AtCreate | AtFolder,
     failure::TooManyOpenFiles},
    {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, AtOpen | AtCreate | AtRead | AtWrite | AtFolder,
     failure::AccessDenied},
    {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, AtOpen | AtCreate | AtRead | AtWrite | AtFolder,
     failure::AccessDenied},
    {ERROR_HANDLE_DISK_FULL, ERROR_HANDLE_DISK_FULL, AtCreate | AtWrite | AtClose,
     failure::DiskFull},
    {ERROR_DISK_FULL, ERROR_DISK_FULL, AtCreate | AtWrite | AtClose, failure::DiskFull},
    {ERROR_HANDLE_EOF, ERROR_HANDLE_EOF, AtRead, failure::None},
    {ERROR_BROKEN_PIPE, ERROR_BROKEN_PIPE, AtRead, failure::None},
    {ERROR_BROKEN_PIPE, ERROR_BROKEN_PIPE, AtWrite, failure::BrokenPipe}, // as EPIPE on POSIX
    {ERROR_NO_DATA, ERROR_NO_DATA, AtWrite, failure::BrokenPipe},
};

// The number of any other code: itself below 100, else by the operation.
constexpr DWORD FirstUnnamed = 100;
constexpr std::int16_t UnnamedRead = failure::ReadFailure;
constexpr std::int16_t UnnamedWrite = failure::DiskFull;
constexpr std::int16_t UnnamedOpen = failure::GeneralFailure;

std::int16_t WindowsErrorNumber(void* /*context*/, Operation operation, int error) {
  const auto code = static_cast<DWORD>(error);
  if (code == ERROR_OPERATION_ABORTED && __atomic_load_n(&interruptFlag, __ATOMIC_RELAXED) != 0) {
    return CutShort;
  }
  if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE) { // the device failures
    return static_cast<std::int16_t>(failure::DeviceErrorBase + (code - ERROR_WRITE_PROTECT));
  }
  for (const Translation& translation : translations) {
    if (code >= translation.first && code <= translation.last &&
        (translation.operations & Bit(operation)) != 0) {
      return translation.number;
    }
  }
  if (code < FirstUnnamed) {
    return static_cast<std::int16_t>(code);
  }
  switch (operation) {
  case Operation::Read:
    return UnnamedRead;
  case Operation::Write:
  case Operation::Close:
    return UnnamedWrite;
  case Operation::Open:
  case Operation::Create:
  case Operation::Folder:
    break;
  }
  return UnnamedOpen;
}

} // namespace

const SystemCalls systemCalls = {SystemOpen,  SystemRead,  SystemWrite,
                                 SystemClose, SystemClaim, WindowsErrorNumber};

// The standard handles are slots of the process, not the lowest free numbers: a file of a
// run never becomes one of them, and a report line only ever goes to standard output.
void KeepStandardStreamsOpen() {}

void WriteStandardOutput(const char* text, std::uint16_t length) {
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

// A closed pipe fails the write with its code; no signal ends the process. A process started
// with Ctrl-C ignored (a new process group) is never told of it, so it stays ignored.
void TakeOverSignals() { interruptTakenOver = SetConsoleCtrlHandler(RecordInterrupt, TRUE) != 0; }

// The console's close, a log-off and a shut-down are the system's way to end a process, which
// gives it a few seconds: the run's short write and close take far less.
void HoldTerminationWhileWriting() {}
void TakeTerminationAsInterrupt() {}

void GiveBackInterrupt() {
  if (interruptTakenOver) {
    (void)SetConsoleCtrlHandler(RecordInterrupt, FALSE);
    interruptTakenOver = false;
  }
}

const int* InterruptFlag() { return &interruptFlag; }

int InterruptSignal() { return 0; }

void EndProcess(std::uint8_t status) { ExitProcess(status); }

} // namespace velk::platform
