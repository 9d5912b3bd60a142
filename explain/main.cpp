// velk-explain [OPTION]... [FILE]...: shows why a velk run on each FILE (velk.in by default,
// a folder's velk.in, - for standard input) ends as it does.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "explain/account.h"
#include "explain/command.h"

namespace {

constexpr std::size_t NoTerminalWidth = 80;
constexpr std::size_t NarrowestWidth = 40;

// Whether the process was started with a standard output: an account to none is lost.
bool OutputOpen() {
#ifdef _WIN32
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE;
#else
  return ::fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF;
#endif
}

// The width of the terminal standard output goes to; NoTerminalWidth when it is none.
std::size_t OutputWidth() {
  std::size_t width = 0;
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &console) != 0) {
    width = static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
  }
#else
  winsize size{};
  if (::isatty(STDOUT_FILENO) != 0 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    width = size.ws_col;
  }
#endif
  return width == 0 ? NoTerminalWidth : std::max(width, NarrowestWidth);
}

} // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Before the set-up opens /dev/null in its place.
  const bool outputOpen = OutputOpen();
  // The process's set-up, as velk's: no run's file on a standard stream, the interrupt
  // taken as the runs' stop, the signals of file operations (a closed pipe) as failures.
  platform::KeepStandardStreamsOpen();
  platform::TakeOverSignals();
  const int status = explain::Command(
      std::vector<std::string>(argv + 1, argv + argc),
      {std::cout, std::cerr, outputOpen, OutputWidth(), explain::FilesOfThisProcess()});
  platform::GiveBackInterrupt();
  return status;
}
