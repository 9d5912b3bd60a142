#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/text_file.h"

// The exact reading: every number as the rules read it, byte by byte where it must be, across
// the blocks of the file. The reference that every kernel is held to, and the way of every
// text that no kernel takes.
namespace velk {

// Skips separators (bytes 0x00 to 0x20 but 0x1A) and converts the next number text of at
// most 32 bytes: decimal within 32 bits, or $ and at most 8 significant hexadecimal digits,
// either with an optional sign. Yields 0 with no failure where no number is left (the end of
// the file, or a 0x1A, which is never consumed); yields 0 with InvalidNumber for any other
// text, and 0 without reading anything while a failure is pending.
std::int32_t ReadAnyNumber(Frame& frame, TextFile& file);

namespace reading {

// The bytes of the text at text, at most limit (a multiple of 8): those before the first
// byte from 0x00 to 0x20. Reads the limit bytes from text; none behind them.
inline std::uint32_t TextLength(const std::uint8_t* text, std::uint32_t limit) {
  if constexpr (std::endian::native != std::endian::little) {
    std::uint32_t length = 0;
    while (length != limit && text[length] > 0x20) {
      ++length;
    }
    return length;
  } else {
    constexpr std::uint64_t Ones = 0x0101010101010101U;
    for (std::uint32_t at = 0; at != limit; at += 8) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, text + at, sizeof bytes);
      // Top bits set where a byte is below 0x21; a borrow reaches a byte only from one below
      // it that is, so the lowest set bit is exact.
      const std::uint64_t low = (bytes - 0x21 * Ones) & ~bytes & 0x80 * Ones;
      if (low != 0) {
        return at + static_cast<std::uint32_t>(std::countr_zero(low)) / 8;
      }
    }
    return limit;
  }
}

// The zeros that lead text[0, length), counted eight at a time where eight remain.
inline int LeadingZeros(const std::uint8_t* text, int length) {
  constexpr std::uint64_t Zeros = 0x3030303030303030U; // the same in either byte order
  int at = 0;
  for (std::uint64_t bytes = 0; length - at >= 8; at += 8) {
    std::memcpy(&bytes, text + at, sizeof bytes);
    if (bytes != Zeros) {
      break;
    }
  }
  while (at != length && text[at] == '0') {
    ++at;
  }
  return at;
}

} // namespace reading
} // namespace velk
