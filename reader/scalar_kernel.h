#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "reader/block.h"
#include "reader/bytes.h"
#include "reader/kernel.h"

// The scalar kernel: separators, then a decimal text of one to eight digits with a
// separator behind it, found and converted eight bytes at a time in one little-endian word.
// The way of a single number, of a run too short for windows and of every processor that
// has none. On a big-endian processor it takes nothing: the exact reading reads every number.
namespace velk::reading {

// The decimal text of one to eight digits at text, when a separator stands behind it: its
// value and length. Reads the eight bytes from text and, with eight digits, the ninth; the
// bytes after the text may be anything.
inline bool ReadShortDecimal(const std::uint8_t* text, std::uint32_t& length, std::int32_t& value) {
  if constexpr (std::endian::native != std::endian::little) {
    (void)text, (void)length, (void)value;
    return false; // the exact path reads every number, byte by byte
  } else {
    constexpr std::uint64_t Ones = 0x0101010101010101U;
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text, sizeof bytes);
    // A digit byte becomes its value 0 to 9. The top bit of each byte of notDigit is set
    // where the byte held anything else. A carry from one byte into the next comes only from
    // a byte whose own top bit is set, so the lowest set bit is always that of the first
    // byte that is no digit.
    const std::uint64_t values = bytes ^ 0x30 * Ones;
    const std::uint64_t notDigit = ((values + 0x76 * Ones) | values) & 0x80 * Ones;
    const auto digits = static_cast<std::uint32_t>(std::countr_zero(notDigit)) / 8; // 8: none
    if (digits == 0 || !IsSeparator(text[digits])) {
      return false;
    }
    // The digits moved to the top bytes, the first one lowest of them (the word is
    // little-endian), the bytes below them 0; then pairs, fours and all eight combined, each
    // lower byte the more significant.
    std::uint64_t v = values << (64 - 8 * digits);
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFU) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFU) * (1 + (10000ULL << 32)))) >>
        32;
    length = digits;
    value = static_cast<std::int32_t>(v);
    return true;
  }
}

// The same for the one to eight hexadecimal digits, either case, behind a $ at text - 1.
inline bool ReadShortHexadecimal(const std::uint8_t* text, std::uint32_t& length,
                                 std::int32_t& value) {
  if constexpr (std::endian::native != std::endian::little) {
    (void)text, (void)length, (void)value;
    return false;
  } else {
    constexpr std::uint64_t Ones = 0x0101010101010101U;
    constexpr std::uint64_t Tops = 0x80 * Ones;
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text, sizeof bytes);
    // Top bits set: where a byte is not 0x30 to 0x39; where it is (either case) a to f.
    const std::uint64_t values = bytes ^ 0x30 * Ones;
    const std::uint64_t notDecimal = (((values & 0x7F * Ones) + 0x76 * Ones) | values) & Tops;
    const std::uint64_t lower = (bytes | 0x20 * Ones) & 0x7F * Ones;
    const std::uint64_t letter =
        (lower + (0x80 - 0x61) * Ones) & ~(lower + (0x80 - 0x67) * Ones) & ~bytes & Tops;
    const std::uint64_t notDigit = notDecimal & ~letter;
    const auto digits = static_cast<std::uint32_t>(std::countr_zero(notDigit)) / 8; // 8: none
    if (digits == 0 || !IsSeparator(text[digits])) {
      return false;
    }
    // Each digit's value in its byte, moved to the top bytes as above; then the bytes'
    // nibbles joined in pairs, the pairs in fours, and the two fours.
    std::uint64_t v = ((bytes & 0x0F * Ones) + ((bytes >> 6) & Ones) * 9) << (64 - 8 * digits);
    v = ((v | v << 12) & 0xFF00FF00FF00FF00U) >> 8;
    v = ((v << 8) | (v >> 16)) & 0x0000FFFF0000FFFFU;
    length = digits;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>((v & 0xFFFF) << 16 | v >> 32));
    return true;
  }
}

// The common case of a read from next on: true with the value, and next right behind its
// text; false with next at the first byte that is no separator, for the exact reading.
// Reads up to nine bytes from that byte: within the padding behind the sentinel, where the
// separators stop at the latest.
inline bool ReadCommonNumber(const std::uint8_t*& next, std::int32_t& value) {
  // One or two separators are taken without a branch.
  next += IsSeparator(*next) ? 1 : 0;
  next += IsSeparator(*next) ? 1 : 0;
  while (IsSeparator(*next)) {
    ++next;
  }
  std::uint32_t length = 0;
  if (ReadShortDecimal(next, length, value)) {
    next += length;
    return true;
  }
  return false;
}

// The kernel (reader/kernel.h): common cases one after another, each found once the one
// before is read. Hands no group.
struct ScalarKernel {
  static constexpr const char* name = "scalar";
  static constexpr bool built = true;
  static bool Available() { return std::endian::native == std::endian::little; }

  template <typename Sink>
  static const std::uint8_t* TakeRun(const BlockText& text, const std::uint8_t* next,
                                     std::uint32_t& left, Sink& sink) {
    (void)text;
    do {
      std::int32_t value = 0;
      if (!ReadCommonNumber(next, value)) {
        return next;
      }
      sink(value, next);
    } while (--left != 0);
    return next;
  }
};

} // namespace velk::reading
