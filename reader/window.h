#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

#include "reader/bytes.h"

// The window: the common case of a run of numbers found 64 bytes at a time. The texts of
// one to eight bytes, decimal or $ hexadecimal, that lie whole in the window with a
// separator behind them are found all at once, so that converting one text does not wait
// for the one before. What the kernels of windows share; each finds its windows its own way.
namespace velk::reading {

// Whether this build reads runs of numbers by windows: where 16 bytes are classified at once
// (SSE2, part of every x86-64) and a text's digits are converted in one little-endian word.
#if defined(__SSE2__)
inline constexpr bool HasWindows = std::endian::native == std::endian::little;
#else
inline constexpr bool HasWindows = false;
#endif

inline constexpr std::uint32_t WindowSize = 64;

// The 64 bytes from a place in the block, bit i of each mask standing for byte i. A text
// byte is a decimal digit, a hexadecimal letter or a $. Only the bytes before the stop
// count: the first byte that is neither a text byte nor a separator, or the first of a text
// that the window cannot take (a $ that does not start a text or has a separator behind it,
// a letter in a text that does not start with $, nine text bytes in a row). A text starts
// at each text byte with none before it (at byte 0 when that is one) and ends at each text
// byte with a separator behind it. So the starts and ends of the texts that lie whole in
// the window alternate; at most one start has no end, that of a text that the stop or the
// window's end cuts, which is left to the next window or the exact reading. The sentinel
// and a real 0x1A are neither text bytes nor separators: no window counts a byte behind
// either.
struct Window {
  std::uint64_t starts;
  std::uint64_t ends;
  std::uint64_t dollars; // the starts that are a $
  std::uint32_t stop;    // 64 when every byte counts
  std::uint32_t texts;   // the ends
  // The first bytes of five text bytes in a row before the stop but those that are a 0: 0
  // when every text that counts has four bytes at most after its leading zeros, so that its
  // last four bytes hold its value.
  std::uint64_t fives;
};

// std::popcount without the instruction, which not every x86-64 has.
[[gnu::always_inline]] inline std::uint32_t CountBits(std::uint64_t bits) {
  bits -= bits >> 1 & 0x5555555555555555U;
  bits = (bits & 0x3333333333333333U) + (bits >> 2 & 0x3333333333333333U);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FU;
  return static_cast<std::uint32_t>((bits * 0x0101010101010101U) >> 56);
}

// The lowest set bit of bits, which are not 0 (the count of trailing zeros of 0 is
// undefined).
[[gnu::always_inline]] inline std::uint32_t LowestBit(std::uint64_t bits) {
  assert(bits != 0);
  return static_cast<std::uint32_t>(__builtin_ctzll(bits));
}

// The window from the masks of its bytes: text bytes, separators (blanks), hexadecimal
// letters, $ and 0.
[[gnu::always_inline]] inline Window WindowOf(std::uint64_t text, std::uint64_t blanks,
                                              std::uint64_t letters, std::uint64_t dollars,
                                              std::uint64_t zeros) {
  const std::uint64_t begins = text & ~(text << 1);
  // The texts that begin with $: adding a text's first bit carries through all of it.
  const std::uint64_t dollarTexts = ((text + (dollars & begins)) ^ text) & text;
  const std::uint64_t pairs = text & text >> 1;
  const std::uint64_t fours = pairs & pairs >> 2;
  const std::uint64_t nines = fours & fours >> 4 & text >> 8;
  const std::uint64_t refused = ~(text | blanks) | (dollars & ~begins) | (dollars & blanks >> 1) |
                                (letters & ~dollarTexts) | nines;
  const std::uint64_t before = (refused & (0 - refused)) - 1; // every bit below the stop
  const std::uint64_t counted = text & before;
  const std::uint64_t ends = counted & blanks >> 1;
  // A text of nine bytes begins at the first of them, so every text that counts has at most
  // eight, its $ included.
  return {begins & before,           ends,
          dollars & begins & before, static_cast<std::uint32_t>(std::countr_zero(refused)),
          CountBits(ends),           fours & text >> 4 & ~zeros & before};
}

// The window at text, byte by byte: the reference for the kernels' ways of finding it.
inline Window FindWindowByBytes(const std::uint8_t* text) {
  std::uint64_t texts = 0;
  std::uint64_t blanks = 0;
  std::uint64_t letters = 0;
  std::uint64_t dollars = 0;
  std::uint64_t zeros = 0;
  for (std::uint32_t i = 0; i < WindowSize; ++i) {
    const std::uint8_t byte = text[i];
    const bool letter = IsHexadecimalLetter(byte);
    texts |= std::uint64_t{IsDecimalDigit(byte) || letter || byte == '$'} << i;
    blanks |= std::uint64_t{IsSeparator(byte)} << i;
    letters |= std::uint64_t{letter} << i;
    dollars |= std::uint64_t{byte == '$'} << i;
    zeros |= std::uint64_t{byte == '0'} << i;
  }
  return WindowOf(texts, blanks, letters, dollars, zeros);
}

// Where the window after one whose texts are taken starts, from the window's start: at the
// first text left (one that the window cuts, or one left to the next window), else at the
// stop; found.starts holds the starts of the texts not taken.
[[gnu::always_inline]] inline std::uint32_t ResumeAt(const Window& found) {
  const auto cut = static_cast<std::uint32_t>(std::countr_zero(found.starts)); // 64: none
  return cut < found.stop ? cut : found.stop;
}

// Whether another window goes on from from = ResumeAt(found): where this one holds nothing
// more (64), or at a text left but its first byte, which would take no step. A stop is for
// the exact reading. (The starts lie below the stop, so from is a text left where it is.)
[[gnu::always_inline]] inline bool GoesOn(const Window& found, std::uint32_t from) {
  return from == WindowSize || (from != 0 && from < found.stop);
}

} // namespace velk::reading
