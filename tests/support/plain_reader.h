#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The rules of reading numbers, taken byte by byte from blocks as a system delivers them: the
// reference that the reader of textio/ is checked against.
namespace plain {

// What the system delivers on the reads of one file.
struct ReadSource {
  std::string bytes;
  std::size_t blockSize;          // bytes one read delivers at most
  int failingRead = 0;            // the n-th read (from 1) fails; 0: none does
  std::int16_t failureNumber = 0; // and gives this number
};

class Reader {
public:
  explicit Reader(ReadSource source) : source_(std::move(source)) {}

  // One read of a number, as ReadNumber does it.
  std::int32_t ReadNumber();

  std::int16_t failureCode = 0;
  std::size_t consumed = 0; // bytes taken from the file so far
  int reads = 0;            // reads asked of the system

private:
  static constexpr int End = -1;
  int Peek();

  ReadSource source_;
  std::size_t delivered_ = 0; // bytes the reads have delivered, consumed ones included
  bool atEnd_ = false;
};

// The value of a number text, or false when it is not a valid number.
bool Convert(const std::string& text, std::int32_t& value);

} // namespace plain
