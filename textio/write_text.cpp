#include <cstdint>

#include "textio/text_file.h"

namespace velk {

namespace {

// The buffer is written out the moment it holds BufferSize bytes, and the rest goes on
// into the emptied buffer whether that write-out succeeded or not.
void PutByte(Frame& frame, TextFile& file, std::uint8_t byte) {
  file.buffer.bytes[file.position++] = byte;
  if (file.position == BufferSize) {
    WriteOutBuffer(frame, file);
  }
}

} // namespace

void WriteNumber(Frame& frame, TextFile& file, std::int32_t value, std::int16_t width) {
  if (frame.failureCode != 0) {
    return;
  }
  // The magnitude is unsigned so that the smallest value keeps all its digits.
  std::uint32_t magnitude =
      value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const int length = count + (value < 0 ? 1 : 0);
  for (int blanks = width - length; blanks > 0; --blanks) {
    PutByte(frame, file, ' ');
  }
  if (value < 0) {
    PutByte(frame, file, '-');
  }
  while (count > 0) {
    PutByte(frame, file, static_cast<std::uint8_t>(digits[--count]));
  }
}

void EndLine(Frame& frame, TextFile& file) {
  if (frame.failureCode != 0) {
    return;
  }
  PutByte(frame, file, '\r');
  PutByte(frame, file, '\n');
}

} // namespace velk
