#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The common case of reading a number: separators, then a decimal text of one to eight
// digits with a separator behind it, all within the block. Everything else is left to the
// reader's exact path.
namespace velk::reading {

// A text ends at the first byte up to HighestSeparator. EndOfText is no separator: where a
// number would start, it ends the input, and it is never consumed.
inline constexpr std::uint8_t HighestSeparator = 0x20;
inline constexpr std::uint8_t EndOfText = 0x1A;

// Stands behind the bytes of a block. It is no separator and ends a text, so both loops of
// the common case stop at it, and it sends the read to the exact path, which tells it from
// a real 0x1A by its place.
inline constexpr std::uint8_t Sentinel = EndOfText;

// Bytes 0x00 to 0x20 but 0x1A, one table lookup each.
inline constexpr auto separators = [] {
  struct Table {
    bool separator[256];
  } table{};
  for (int byte = 0; byte <= HighestSeparator; ++byte) {
    table.separator[byte] = byte != EndOfText;
  }
  return table;
}();
inline bool IsSeparator(std::uint8_t byte) { return separators.separator[byte]; }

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
    // The digits moved to the top bytes, the first one highest, the bytes below them 0;
    // then pairs, fours and all eight combined.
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

} // namespace velk::reading
