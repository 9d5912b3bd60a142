#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include "platform/platform.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace velk {

reading::WindowKind reading::windowKind = reading::WindowKind::Unknown;

reading::WindowKind reading::KindOfWindows() {
#if defined(__x86_64__) && defined(__GNUC__)
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
    return WindowKind::Narrow;
  }
  constexpr unsigned Popcnt = 1U << 23;
  constexpr unsigned Osxsave = 1U << 27;
  constexpr unsigned Avx = 1U << 28;
  if ((c & (Popcnt | Osxsave | Avx)) != (Popcnt | Osxsave | Avx)) {
    return WindowKind::Narrow;
  }
  // The system saves the SSE and AVX registers.
  unsigned low = 0;
  unsigned high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6U) != 6U || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
    return WindowKind::Narrow;
  }
  constexpr unsigned Bmi1 = 1U << 3;
  constexpr unsigned Avx2 = 1U << 5;
  constexpr unsigned Bmi2 = 1U << 8;
  return (b & (Bmi1 | Avx2 | Bmi2)) == (Bmi1 | Avx2 | Bmi2) ? WindowKind::Wide : WindowKind::Narrow;
#else
  return WindowKind::Narrow;
#endif
}

void EmptyBuffer(TextFile& file) {
  file.fillCount = 0;
  file.position = 0;
  file.buffer[0] = reading::Sentinel;
}

namespace {

constexpr int EndOfInput = -1;
using reading::EndOfText;
using reading::HighestSeparator;

// Reads the next block once the buffer is used up; a failed read ends the input like the
// end of the file, with its number pending. The end of the file sticks: once a read has
// returned 0, none is made again. The user's interrupt ends the run here, before the next
// read could block.
int Refill(Frame& frame, TextFile& file) {
  EmptyBuffer(file);
  if (file.atEnd) {
    return EndOfInput;
  }
  std::uint32_t count = 0;
  const std::int16_t result =
      platform::ReadBlock(frame.system, file.handle, file.buffer, ReadBlockSize, count);
  if (result == platform::Interrupted) {
    UserBreak(frame);
  }
  if (result != 0) {
    frame.failureCode = result;
    return EndOfInput;
  }
  // The sentinel stands right behind the bytes of the block, at buffer[fillCount], whenever
  // a file is read: ReadNumber's common case stops at it without comparing any place with
  // the fill count, and ReadPadding more bytes lie behind it.
  file.fillCount = count;
  file.buffer[count] = reading::Sentinel;
  file.atEnd = count == 0;
  return count == 0 ? EndOfInput : file.buffer[0];
}

// The next byte without consuming it, or EndOfInput.
inline int PeekByte(Frame& frame, TextFile& file) {
  return file.position < file.fillCount ? file.buffer[file.position] : Refill(frame, file);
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
    const std::uint8_t* first = file.buffer + file.position;
    while (reading::IsSeparator(*first)) { // both loops stop at the sentinel at the latest
      ++first;
    }
    std::uint32_t digits = 0;
    std::int32_t pattern = 0;
    if (*first == '$' && reading::ReadShortHexadecimal(first + 1, digits, pattern)) {
      file.position = static_cast<std::uint32_t>(first + 1 + digits - file.buffer);
      return pattern;
    }
    // A text of 32 bytes ends there, whatever follows, so no byte behind it is looked at;
    // a shorter one that the block's end cuts may go on in the next block.
    const std::uint8_t* const longest = first + MaxNumberLength;
    const std::uint8_t* const last = first + reading::TextLength(first, MaxNumberLength);
    const auto length = static_cast<int>(last - first);
    if (length != 0 && (last == longest || last != file.buffer + file.fillCount)) {
      file.position = static_cast<std::uint32_t>(last - file.buffer);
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
    const std::uint8_t* next = file.buffer + file.position;
    const std::uint8_t* const end =
        next + std::min<std::uint32_t>(file.fillCount - file.position,
                                       static_cast<std::uint32_t>(MaxNumberLength - length));
    while (next != end && *next > HighestSeparator) {
      text[length++] = *next++;
    }
    file.position = static_cast<std::uint32_t>(next - file.buffer);
    if (next != end || length == MaxNumberLength) {
      break;
    }
    byte = Refill(frame, file);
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
