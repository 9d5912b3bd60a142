#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace batch {

// Lines written to one handle by many threads, each line whole: kept in a buffer and
// written when it fills, at Flush, or at once when the handle is a terminal.
class Output {
public:
  explicit Output(int stream);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view lines);
  void Flush();
  // Set once a write failed; the error is the system's of that write. Nothing more is
  // written.
  bool Failed() const { return failed.load(std::memory_order_acquire); }
  int Error() const { return error; }

private:
  void WriteBuffer(); // with the mutex held

  static constexpr std::size_t Capacity = 65536;
  int handle;
  bool lineByLine;
  std::mutex mutex;
  std::string buffer;
  std::atomic<bool> failed{false};
  int error = 0;
};

} // namespace batch
