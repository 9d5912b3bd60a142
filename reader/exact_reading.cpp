#include "reader/exact_reading.h"

#include <algorithm>
#include <cstdint>

#include "platform/failure_numbers.h"
#include "reader/bytes.h"
#include "reader/scalar_kernel.h"
#include "textio/text_file.h"

namespace velk {

namespace {

using reading::EndOfText;
using reading::HighestSeparator;

// The next byte without consuming it, or EndOfInput.
inline int PeekByte(Frame& frame, TextFile& file) {
  return file.position < file.fillCount ? file.buffer.bytes[file.position]
                                        : ReadNextBlock(frame, file);
}

// The value of each byte as a hexadecimal digit, either case; 16 for any other byte.
constexpr auto digitValue = [] {
  struct Table {
    std::uint8_t value[256];
  } table{};
  for (int c = 0; c < 256; ++c) {
    const int value = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : 16;
    table.value[c] = static_cast<std::uint8_t>(value);
  }
  return table;
}();

int DigitValue(std::uint8_t c) { return digitValue.value[c]; }

// The value of text[0, length), or false when it is no valid number.
bool ConvertNumberText(const std::uint8_t* text, int length, std::int32_t& value) {
  int at = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || negative) {
    ++at;
  }
  if (at < length && text[at] == '$') {
    ++at;
    if (at == length) {
      return false;
    }
    std::uint32_t pattern = 0;
    int significant = 0;
    for (at += reading::LeadingZeros(text + at, length - at); at < length; ++at) {
      const int digit = DigitValue(text[at]);
      if (digit > 15) {
        return false;
      }
      if ((pattern != 0 || digit != 0) && ++significant > 8) { // leading zeros do not count
        return false;
      }
      pattern = pattern << 4U | static_cast<std::uint32_t>(digit);
    }
    // The digits are a 32-bit pattern; a sign negates it modulo 2^32.
    value = static_cast<std::int32_t>(negative ? 0U - pattern : pattern);
    return true;
  }
  if (at == length) {
    return false;
  }
  const std::uint64_t limit = negative ? 2147483648U : 2147483647U;
  std::uint64_t magnitude = 0; // at most limit before each step, so it never wraps
  for (at += reading::LeadingZeros(text + at, length - at); at < length; ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (digit > 9) {
      return false;
    }
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit) {
      return false;
    }
  }
  const auto bits = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0U - bits : bits);
  return true;
}

} // namespace

std::int32_t ReadAnyNumber(Frame& frame, TextFile& file) {
  if (frame.failureCode != 0) {
    return 0;
  }
  { // A text that ends inside the block is converted where it stands.
    const std::uint8_t* first = file.buffer.bytes + file.position;
    while (reading::IsSeparator(*first)) { // both loops stop at the sentinel at the latest
      ++first;
    }
    std::uint32_t digits = 0;
    std::int32_t pattern = 0;
    if (*first == '$' && reading::ReadShortHexadecimal(first + 1, digits, pattern)) {
      file.position = static_cast<std::uint32_t>(first + 1 + digits - file.buffer.bytes);
      return pattern;
    }
    // A text of 32 bytes ends there, whatever follows, so no byte behind it is looked at;
    // a shorter one that the block's end cuts may go on in the next block.
    const std::uint8_t* const longest = first + MaxNumberLength;
    const std::uint8_t* const last = first + reading::TextLength(first, MaxNumberLength);
    const auto length = static_cast<int>(last - first);
    if (length != 0 && (last == longest || last != file.buffer.bytes + file.fillCount)) {
      file.position = static_cast<std::uint32_t>(last - file.buffer.bytes);
      std::int32_t value = 0;
      if (!ConvertNumberText(first, length, value)) {
        frame.failureCode = failure::InvalidNumber;
        return 0;
      }
      return value;
    }
  }
  int byte = PeekByte(frame, file);
  while (byte != EndOfInput && byte != EndOfText && byte <= HighestSeparator) {
    ++file.position;
    byte = PeekByte(frame, file);
  }
  // The text ends at a byte from 0x00 to 0x20, at the end of the input, or after 32 bytes,
  // leaving the next byte, whatever it is, for the next read.
  std::uint8_t text[MaxNumberLength];
  int length = 0;
  while (byte != EndOfInput) {
    const std::uint8_t* next = file.buffer.bytes + file.position;
    const std::uint8_t* const end =
        next + std::min<std::uint32_t>(file.fillCount - file.position,
                                       static_cast<std::uint32_t>(MaxNumberLength - length));
    while (next != end && *next > HighestSeparator) {
      text[length++] = *next++;
    }
    file.position = static_cast<std::uint32_t>(next - file.buffer.bytes);
    if (next != end || length == MaxNumberLength) {
      break;
    }
    byte = ReadNextBlock(frame, file);
  }
  if (length == 0) {
    return 0;
  }
  std::int32_t value = 0;
  if (!ConvertNumberText(text, length, value)) {
    frame.failureCode = failure::InvalidNumber;
    return 0;
  }
  return value;
}

} // namespace velk
