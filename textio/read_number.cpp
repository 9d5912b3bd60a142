#include <cstdint>

#include "platform/platform.h"
#include "textio/text_file.h"

namespace velk {

namespace {

constexpr int EndOfInput = -1;
constexpr std::uint8_t EndOfText = 0x1A;
constexpr std::uint8_t HighestSeparator = 0x20;

// Reads the next block once the buffer is used up; a failed read ends the input like the
// end of the file, with its number pending.
int Refill(TextFile& file) {
  file.position = 0;
  file.fillCount = 0;
  std::uint16_t count = 0;
  const std::int16_t error = platform::ReadBlock(file.handle, file.buffer, BufferSize, count);
  if (error != 0) {
    failureCode = error;
    return EndOfInput;
  }
  file.fillCount = count;
  return count == 0 ? EndOfInput : file.buffer[0];
}

// The next byte without consuming it, or EndOfInput.
inline int PeekByte(TextFile& file) {
  return file.position < file.fillCount ? file.buffer[file.position] : Refill(file);
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return 16;
}

// The value of text[0, length), or false when it is no valid number.
bool ConvertNumberText(const char* text, int length, std::int32_t& value) {
  int at = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || negative) {
    ++at;
  }
  std::uint32_t magnitude = 0;
  if (at < length && text[at] == '$') {
    ++at;
    if (at == length) {
      return false;
    }
    int significant = 0;
    for (; at < length; ++at) {
      const int digit = DigitValue(text[at]);
      if (digit > 15) {
        return false;
      }
      if ((magnitude != 0 || digit != 0) && ++significant > 8) { // leading zeros do not count
        return false;
      }
      magnitude = magnitude << 4U | static_cast<std::uint32_t>(digit);
    }
    // The digits are a 32-bit pattern; a sign negates it modulo 2^32.
    value = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
    return true;
  }
  if (at == length) {
    return false;
  }
  const std::uint32_t limit = negative ? 2147483648U : 2147483647U;
  for (; at < length; ++at) {
    const int digit = DigitValue(text[at]);
    if (digit > 9) {
      return false;
    }
    const auto d = static_cast<std::uint32_t>(digit);
    if (magnitude > (limit - d) / 10) { // magnitude * 10 + d would pass the limit
      return false;
    }
    magnitude = magnitude * 10 + d;
  }
  value = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  return true;
}

} // namespace

std::int32_t ReadNumber(TextFile& file) {
  if (failureCode != 0) {
    return 0;
  }
  int byte = PeekByte(file);
  while (byte != EndOfInput && byte != EndOfText && byte <= HighestSeparator) {
    ++file.position;
    byte = PeekByte(file);
  }
  char text[MaxNumberLength];
  int length = 0;
  while (byte > HighestSeparator) {
    text[length++] = static_cast<char>(byte);
    ++file.position;
    if (length == MaxNumberLength) {
      break; // the next byte, whatever it is, is left for the next read
    }
    byte = PeekByte(file);
  }
  if (length == 0) {
    return 0;
  }
  std::int32_t value = 0;
  if (!ConvertNumberText(text, length, value)) {
    failureCode = failure::InvalidNumber;
    return 0;
  }
  return value;
}

} // namespace velk
