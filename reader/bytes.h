#pragma once

#include <cstdint>

#include "reader/block.h"

// The classes of the bytes of an input file, as every reader of numbers sorts them.
namespace velk::reading {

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

inline bool IsDecimalDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }
inline bool IsHexadecimalLetter(std::uint8_t byte) {
  return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'f';
}

} // namespace velk::reading
