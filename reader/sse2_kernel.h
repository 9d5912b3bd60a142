#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "reader/block.h"
#include "reader/bytes.h"
#include "reader/kernel.h"
#include "reader/take_windows.h"
#include "reader/window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The SSE2 kernel, for every x86-64: a window's bytes sorted 16 at a time, its decimal texts
// converted two at a time side by side, a window with $ one text at a time.
namespace velk::reading {

// The window at text: reads the 64 bytes from text.
[[gnu::always_inline]] inline Window FindWindow(const std::uint8_t* text) {
#if defined(__SSE2__)
  std::uint64_t texts = 0;
  std::uint64_t blanks = 0;
  std::uint64_t letters = 0;
  std::uint64_t dollars = 0;
  std::uint64_t zeros = 0;
  const auto mask = [](__m128i bytes, std::uint32_t part) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(bytes))} << (16 * part);
  };
  for (std::uint32_t part = 0; part < WindowSize / 16; ++part) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part)); // NOLINT
    // A range of bytes moved to the lowest signed bytes is found by one signed comparison.
    const __m128i digit =
        _mm_cmplt_epi8(_mm_sub_epi8(bytes, _mm_set1_epi8(-0x80 + '0')), _mm_set1_epi8(-0x80 + 10));
    const __m128i letter = _mm_cmplt_epi8(
        _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8(-0x80 + 'a')),
        _mm_set1_epi8(-0x80 + 6));
    const __m128i dollar = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('$'));
    // A separator stays the same under a minimum with 0x20, and is no 0x1A.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x20)), bytes);
    const __m128i blank = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x1A)), low);
    const __m128i hex = _mm_or_si128(letter, dollar);
    texts |= mask(_mm_or_si128(digit, hex), part);
    blanks |= mask(blank, part);
    letters |= mask(letter, part);
    dollars |= mask(dollar, part);
    zeros |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0')), part);
  }
  return WindowOf(texts, blanks, letters, dollars, zeros);
#else
  return FindWindowByBytes(text);
#endif
}

// The value of the text from start to end of a window at text, one that counts, with
// hexadecimal 1 when a $ stands at start, else 0; a window without a $ may leave the
// letters out. Its digits, from first = start + hexadecimal to end, are at most eight
// (end - first < 8): a shift by 64 would be undefined. Reads the eight bytes from the text's
// first digit, of which those behind the text may be anything.
template <bool withLetters>
[[gnu::always_inline]] inline std::int32_t ConvertWindowText(const std::uint8_t* text,
                                                             std::uint32_t start, std::uint32_t end,
                                                             std::uint32_t hexadecimal) {
  constexpr std::uint64_t Ones = 0x0101010101010101U;
  // For each step of joining neighbours, decimal and hexadecimal: the base to the power of
  // the digits each holds, shifted to the neighbour's place, and 1.
  static constexpr std::uint64_t joins[3][2] = {{10 << 8 | 1, 16 << 8 | 1},
                                                {100 << 16 | 1, 256 << 16 | 1},
                                                {10000ULL << 32 | 1, 65536ULL << 32 | 1}};
  const std::uint32_t first = start + hexadecimal;
  assert(first <= end && end - first < 8);
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, text + first, sizeof bytes);
  // The digits moved to the top bytes, the first one lowest of them; the bytes below are 0,
  // leading zeros. A digit's value is its low four bits, 9 more for a letter (bit 6 set).
  bytes <<= 8 * (7 - (end - first));
  std::uint64_t v = bytes & 0x0F * Ones;
  if constexpr (withLetters) {
    v += (bytes >> 6 & Ones) * 9;
  }
  v = (v * joins[0][hexadecimal]) >> 8 & 0x00FF00FF00FF00FFU;
  v = (v * joins[1][hexadecimal]) >> 16 & 0x0000FFFF0000FFFFU;
  v = (v * joins[2][hexadecimal]) >> 32;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The bytes of the text from first to end (at most eight: end - first < 8, or the shift
// would be undefined) of a window at text in one word, moved to its top bytes, the first
// one lowest of them; the bytes below are 0, leading zeros. Reads the eight bytes from first.
[[gnu::always_inline]] inline std::uint64_t TextLane(const std::uint8_t* text, std::uint32_t first,
                                                     std::uint32_t end) {
  assert(first <= end && end - first < 8);
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, text + first, sizeof bytes);
  return bytes << (8 * (7 - (end - first)));
}

struct TwoValues {
  std::int32_t first, second;
};

// The values of two decimal texts' digits as TextLane leaves them, converted side by side:
// ConvertWindowText twice.
#if defined(__SSE2__)
[[gnu::always_inline]] inline TwoValues ConvertDecimalLanes(std::uint64_t first,
                                                            std::uint64_t second) {
  const __m128i digits =
      _mm_and_si128(_mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first)),
                    _mm_set1_epi8(0x0F));
  // Each digit pair joined in 16 bits, each four in 32, each eight in 64.
  const __m128i pairs = _mm_add_epi16(
      _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
      _mm_srli_epi16(digits, 8));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
  const __m128i eights =
      _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi64x(10000)), _mm_srli_epi64(fours, 32));
  return {_mm_cvtsi128_si32(eights), _mm_cvtsi128_si32(_mm_unpackhi_epi64(eights, eights))};
}

// The first texts of the window at window, each handed to the sink; the place behind the
// last. Decimal texts two at a time, converted side by side; where there are letters,
// converting them apart costs less.
template <bool withLetters, typename Sink>
[[gnu::always_inline]] inline const std::uint8_t*
TakeWindowTexts(const std::uint8_t* window, Window& found, std::uint32_t texts, Sink& sink) {
  const std::uint8_t* behind = window;
  const auto hand = [&](std::uint32_t end, std::int32_t value) {
    behind = window + end + 1;
    sink(value, behind);
  };
  // The next text's start, end and whether it has a $ (1) or not (0); its start cleared.
  const auto next = [&found](std::uint32_t& start, std::uint32_t& end) {
    start = LowestBit(found.starts);
    end = LowestBit(found.ends);
    found.starts &= found.starts - 1;
    found.ends &= found.ends - 1;
    return withLetters ? static_cast<std::uint32_t>(found.dollars >> start & 1) : 0U;
  };
  std::uint32_t t = texts;
  for (; !withLetters && t >= 2; t -= 2) {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t otherStart = 0;
    std::uint32_t otherEnd = 0;
    next(start, end);
    next(otherStart, otherEnd);
    const TwoValues values =
        ConvertDecimalLanes(TextLane(window, start, end), TextLane(window, otherStart, otherEnd));
    hand(end, values.first);
    hand(otherEnd, values.second);
  }
  for (; t != 0; --t) {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    const std::uint32_t hexadecimal = next(start, end);
    hand(end, ConvertWindowText<withLetters>(window, start, end, hexadecimal));
  }
  return behind;
}

// The kernel (reader/kernel.h) of windows (reader/take_windows.h): it reads nothing before a
// window, so a window may start anywhere. Hands no group.
struct Sse2Kernel {
  static constexpr const char* name = "SSE2";
  static constexpr bool built = true;
  static bool Available() { return HasWindows; }

  static constexpr std::uint32_t readsBefore = 0;
  [[gnu::always_inline]] static bool MayStartAt(const BlockText& /*text*/,
                                                const std::uint8_t* /*next*/) {
    return true;
  }
  [[gnu::always_inline]] static Window Find(const std::uint8_t* window) {
    return FindWindow(window);
  }
  template <typename Sink>
  [[gnu::always_inline]] static const std::uint8_t*
  TakeTexts(const std::uint8_t* window, Window& found, const std::uint32_t& texts, Sink& sink) {
    return found.dollars == 0 ? TakeWindowTexts<false>(window, found, texts, sink)
                              : TakeWindowTexts<true>(window, found, texts, sink);
  }

  template <typename Sink>
  [[gnu::always_inline]] static const std::uint8_t*
  TakeRun(const BlockText& text, const std::uint8_t* next, std::uint32_t& left, Sink& sink) {
    return TakeWindows<Sse2Kernel>(text, next, left, sink);
  }
};
#else
// A build without SSE2 has no such kernel.
struct Sse2Kernel {
  static constexpr const char* name = "SSE2";
  static constexpr bool built = false;
  static bool Available() { return false; }
};
#endif

} // namespace velk::reading
