#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace batch {

// The terminal that shows the progress line, drawn in place. Any other text written to a
// terminal goes through Around, so that it never lands on the progress line: the line is
// cleared before that text and drawn again after it.
class Screen {
public:
  Screen(int terminal, const int* stopFlag) : handle(terminal), stop(stopFlag) {}

  // The progress line, without "\r" or a line end; not while another text is being written,
  // whose end draws the line again.
  void Draw(std::string line);
  void Erase(); // the progress line cleared, not to be drawn again

  // write() writes the other text and returns its error, which Around returns.
  template <typename Write> int Around(const Write& write) {
    const std::lock_guard lock(mutex);
    Clear();
    const int error = write();
    Show();
    return error;
  }

private:
  void Clear() const; // with the mutex held
  void Show() const;  // with the mutex held

  int handle;
  const int* stop;
  std::mutex mutex;
  std::string shown; // the progress line drawn; empty while there is none
};

// Lines written to one handle by many threads, each line whole: kept in a buffer and
// written when it fills, at Flush, or at once when the handle is a terminal (through the
// screen, when one is given).
class Output {
public:
  Output(int stream, const int* stopFlag, Screen* terminal);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view lines);
  void Flush();
  // As Flush, unless another thread is writing, which then writes the buffer itself: the
  // supervisor never waits for a write that only the stop's wake can end.
  void FlushUnlessBusy();
  // Set once a write failed; the error is the system's of that write, or system::NotTaken.
  // Nothing more is written, and the lines that were not are counted.
  bool Failed() const { return failed.load(std::memory_order_acquire); }
  int Error() const { return error; }
  std::uint64_t LinesNotWritten();

private:
  void WriteBuffer(); // with the mutex held

  static constexpr std::size_t Capacity = 65536;
  int handle;
  const int* stop;
  bool lineByLine;
  Screen* screen;
  std::mutex mutex;
  std::string buffer;
  std::atomic<bool> failed{false};
  int error = 0;
  std::uint64_t notWritten = 0;
};

} // namespace batch
