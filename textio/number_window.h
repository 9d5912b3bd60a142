#pragma once

#include <bit>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "textio/short_number.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The common case of reading a run of numbers, a window of 64 bytes at a time: the texts of
// one to eight digits, decimal or $ hexadecimal, that lie whole in the window with a
// separator behind them are found all at once, so that converting one text does not wait
// for the one before.
namespace velk::reading {

// Whether this build reads runs of numbers by windows: where 16 bytes are classified at once
// (SSE2, part of every x86-64) and a text's digits are converted in one little-endian word.
#if defined(__SSE2__)
inline constexpr bool HasWindows = std::endian::native == std::endian::little;
#else
inline constexpr bool HasWindows = false;
#endif

inline constexpr std::uint32_t WindowSize = 64;

// Which windows the reader takes: Narrow ones, built for every x86-64, or Wide ones, built
// for the processors of AVX2. Found out at the first run of numbers that may take windows,
// by whichever run of the process comes first: every one finds the same.
enum class WindowKind : std::uint8_t { Unknown, Narrow, Wide };
// Read and written whole (the builtins are atomic), so that runs on several threads may
// find it out at once.
extern WindowKind windowKind;
// The kind this processor can take.
WindowKind KindOfWindows();
inline bool HasWideWindows() {
  WindowKind kind = WindowKind::Unknown;
  __atomic_load(&windowKind, &kind, __ATOMIC_RELAXED);
  if (kind == WindowKind::Unknown) {
    kind = KindOfWindows();
    __atomic_store(&windowKind, &kind, __ATOMIC_RELAXED);
  }
  return kind == WindowKind::Wide;
}

// The 64 bytes from a place in the block, bit i of each mask standing for byte i. A text
// byte is a decimal digit, a hexadecimal letter or a $. Only the bytes before the stop
// count: the first byte that is neither a text byte nor a separator, or the first of a text
// that the window cannot take (a $ that does not start a text or has a separator behind it,
// a letter in a text that does not start with $, nine text bytes in a row). A text starts
// at each text byte with none before it (at byte 0 when that is one) and ends at each text
// byte with a separator behind it. So the starts and ends of the texts that lie whole in
// the window alternate; at most one start has no end, that of a text that the stop or the
// window's end cuts, which is left to the next window or the exact path.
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

inline bool IsDecimalDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }
inline bool IsHexadecimalLetter(std::uint8_t byte) {
  return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'f';
}

// The window at text, byte by byte: the reference for FindWindow.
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

#if defined(__x86_64__) && defined(__GNUC__)
// Bit i for the top bit of byte i.
[[gnu::target("avx2")]] inline std::uint32_t MaskOf(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The constants of the code for AVX2, 32 bytes each: a byte, or a word of 16, 32 or 64 bits,
// repeated.
struct alignas(32) WideConstants {
  using Bytes = std::uint8_t[32];
  Bytes digitBase;   // -0x80 + '0'
  Bytes digitCount;  // -0x80 + 10
  Bytes blank;       // 0x20: the highest separator, and the bit of a lower-case letter
  Bytes letterBase;  // -0x80 + 'a'
  Bytes letterCount; // -0x80 + 6
  Bytes dollar;      // '$'
  Bytes endOfText;   // 0x1A
  Bytes lowBits;     // 0x0F
  Bytes nine;        // '9'
  Bytes zero;        // '0'
  Bytes letterValue; // 9, added to a letter's low bits
  Bytes decimalPair, hexadecimalPair;   // 16 bits: 1 << 8 | base
  Bytes decimalFour, hexadecimalFour;   // 32 bits: 1 << 16 | base * base
  Bytes decimalEight, hexadecimalEight; // 64 bits: base to the fourth
};

inline constexpr WideConstants wideConstants = [] {
  WideConstants c{};
  const auto repeat = [](WideConstants::Bytes& bytes, std::uint64_t word, std::uint32_t size) {
    for (std::uint32_t i = 0; i < 32; ++i) {
      bytes[i] = static_cast<std::uint8_t>(word >> (8 * (i % size)));
    }
  };
  repeat(c.digitBase, 0x80 + '0', 1);
  repeat(c.digitCount, 0x80 + 10, 1);
  repeat(c.blank, 0x20, 1);
  repeat(c.letterBase, 0x80 + 'a', 1);
  repeat(c.letterCount, 0x80 + 6, 1);
  repeat(c.dollar, '$', 1);
  repeat(c.endOfText, 0x1A, 1);
  repeat(c.lowBits, 0x0F, 1);
  repeat(c.nine, '9', 1);
  repeat(c.zero, '0', 1);
  repeat(c.letterValue, 9, 1);
  repeat(c.decimalPair, 1 << 8 | 10, 2);
  repeat(c.hexadecimalPair, 1 << 8 | 16, 2);
  repeat(c.decimalFour, 1 << 16 | 100, 4);
  repeat(c.hexadecimalFour, 1 << 16 | 256, 4);
  repeat(c.decimalEight, 10000, 8);
  repeat(c.hexadecimalEight, 65536, 8);
  return c;
}();

// One of the constants, taken from a place the optimizer does not look through: the
// instruction that uses it then reads it from memory, where the optimizer would otherwise
// make it again in registers, at two or three instructions, for every window.
[[gnu::target("avx2")]] inline __m256i Constant(const WideConstants::Bytes WideConstants::*member) {
  const WideConstants* constants = &wideConstants;
  asm("" : "+r"(constants));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(constants->*member)); // NOLINT
}

// FindWindow 32 bytes at a time, built for AVX2, and inlined only into code built for it.
[[gnu::target("avx2")]] inline Window FindWideWindow(const std::uint8_t* text) {
  std::uint64_t texts = 0;
  std::uint64_t blanks = 0;
  std::uint64_t letters = 0;
  std::uint64_t dollars = 0;
  std::uint64_t zeros = 0;
  for (std::uint32_t part = 0; part < WindowSize / 32; ++part) {
    const __m256i bytes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32 * part)); // NOLINT
    // The classes as FindWindow sorts them.
    const __m256i digit =
        _mm256_cmpgt_epi8(Constant(&WideConstants::digitCount),
                          _mm256_sub_epi8(bytes, Constant(&WideConstants::digitBase)));
    const __m256i letter =
        _mm256_cmpgt_epi8(Constant(&WideConstants::letterCount),
                          _mm256_sub_epi8(_mm256_or_si256(bytes, Constant(&WideConstants::blank)),
                                          Constant(&WideConstants::letterBase)));
    const __m256i dollar = _mm256_cmpeq_epi8(bytes, Constant(&WideConstants::dollar));
    const __m256i low =
        _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, Constant(&WideConstants::blank)), bytes);
    const __m256i blank =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, Constant(&WideConstants::endOfText)), low);
    const std::uint32_t at = 32 * part;
    texts |= std::uint64_t{MaskOf(_mm256_or_si256(digit, _mm256_or_si256(letter, dollar)))} << at;
    blanks |= std::uint64_t{MaskOf(blank)} << at;
    letters |= std::uint64_t{MaskOf(letter)} << at;
    dollars |= std::uint64_t{MaskOf(dollar)} << at;
    zeros |= std::uint64_t{MaskOf(_mm256_cmpeq_epi8(bytes, Constant(&WideConstants::zero)))} << at;
  }
  // A window of decimal texts alone, the common case, leaves out their tests.
  if ((letters | dollars) == 0) {
    return WindowOf(texts, blanks, 0, 0, zeros);
  }
  return WindowOf(texts, blanks, letters, dollars, zeros);
}
#endif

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
#else
// A build without SSE2 reads no window (ReadNumbers never asks for one there): code that
// would convert one does not compile.
template <typename Never = void>
TwoValues ConvertDecimalLanes(std::uint64_t /*first*/, std::uint64_t /*second*/) {
  static_assert(!std::is_void_v<Never>, "windows are read only where SSE2 is");
  return {};
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The values of texts converted side by side, in the order of their texts, and whether any
// of them lies above a limit (not 0 where one does): the lanes beyond the texts left repeat
// the last of them.
struct FourValues {
  std::int32_t value[4];
  std::uint32_t above;
};

// A limit of values in every 32-bit word, taken like the constants.
template <std::int32_t limit> struct alignas(32) LimitWords { std::int32_t word[8]; };
template <std::int32_t limit>
inline constexpr LimitWords<limit> limitWords = {
    {limit, limit, limit, limit, limit, limit, limit, limit}};

// Not 0 where a 32-bit word of words lies above limit. Built for AVX2, and inlined only into
// code built for it.
template <std::int32_t limit> [[gnu::target("avx2")]] inline std::uint32_t Above(__m256i words) {
  const LimitWords<limit>* limits = &limitWords<limit>;
  asm("" : "+r"(limits));
  const __m256i bound = _mm256_load_si256(reinterpret_cast<const __m256i*>(limits->word)); // NOLINT
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi32(words, bound)));
}

// The lanes of four texts of a window at window, each the eight bytes that end at the text's
// end, the bytes below its first one cleared: in each lane, every byte at or below a
// separator. A window that starts at a text has a separator before it, so that this holds for
// its first text too. So each lane is what TextLane leaves, from the text's first byte, its $
// included. Reads the eight bytes that end at each end, the seven before the window among
// them. Built for AVX2, and inlined only into code built for it.
[[gnu::target("avx2")]] inline __m256i EndLanes(const std::uint8_t* window, std::uint32_t first,
                                                std::uint32_t second, std::uint32_t third,
                                                std::uint32_t fourth) {
  std::uint64_t lane[4] = {};
  std::memcpy(&lane[0], window + first - 7, sizeof lane[0]);
  std::memcpy(&lane[1], window + second - 7, sizeof lane[1]);
  std::memcpy(&lane[2], window + third - 7, sizeof lane[2]);
  std::memcpy(&lane[3], window + fourth - 7, sizeof lane[3]);
  const __m256i bytes =
      _mm256_set_epi64x(static_cast<long long>(lane[3]), static_cast<long long>(lane[2]),
                        static_cast<long long>(lane[1]), static_cast<long long>(lane[0]));
  // A separator (a byte up to 0x20; the bytes that count hold no 0x1A) marks itself and every
  // byte below it in its lane.
  __m256i below = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, Constant(&WideConstants::blank)), bytes);
  below = _mm256_or_si256(below, _mm256_srli_epi64(below, 8));
  below = _mm256_or_si256(below, _mm256_srli_epi64(below, 16));
  below = _mm256_or_si256(below, _mm256_srli_epi64(below, 32));
  return _mm256_andnot_si256(below, bytes);
}

// The values of four decimal texts, each lane as TextLane leaves it, converted side by side:
// each in the low 32 bits of its lane. Built for AVX2, and inlined only into code built for
// it.
[[gnu::target("avx2")]] inline __m256i ConvertFourDecimalLanes(__m256i lanes) {
  const __m256i digits = _mm256_and_si256(lanes, Constant(&WideConstants::lowBits));
  const __m256i pairs = _mm256_maddubs_epi16(digits, Constant(&WideConstants::decimalPair));
  const __m256i fours = _mm256_madd_epi16(pairs, Constant(&WideConstants::decimalFour));
  return _mm256_add_epi64(_mm256_mul_epu32(fours, Constant(&WideConstants::decimalEight)),
                          _mm256_srli_epi64(fours, 32));
}

// The value of each digit byte of text lanes, decimal or hexadecimal: its low four bits, 9
// more for a letter. Built for AVX2, and inlined only into code built for it.
[[gnu::target("avx2")]] inline __m256i DigitValues(__m256i bytes) {
  return _mm256_add_epi8(_mm256_and_si256(bytes, Constant(&WideConstants::lowBits)),
                         _mm256_and_si256(_mm256_cmpgt_epi8(bytes, Constant(&WideConstants::nine)),
                                          Constant(&WideConstants::letterValue)));
}

// Each pair of neighbouring digits joined in 16 bits, by 10 where decimal is set and 16
// elsewhere.
[[gnu::target("avx2")]] inline __m256i JoinedPairs(__m256i digits, __m256i decimal) {
  return _mm256_maddubs_epi16(digits,
                              _mm256_blendv_epi8(Constant(&WideConstants::hexadecimalPair),
                                                 Constant(&WideConstants::decimalPair), decimal));
}

// The values of four texts, decimal or $ hexadecimal, each lane as TextLane leaves it from the
// text's first byte, its $ included, converted side by side: each in the low 32 bits of its
// lane. Built for AVX2, and inlined only into code built for it.
[[gnu::target("avx2")]] inline __m256i ConvertFourLanes(__m256i lanes) {
  // The $ becomes a leading zero; a lane without one is decimal.
  const __m256i dollar = _mm256_cmpeq_epi8(lanes, Constant(&WideConstants::dollar));
  const __m256i decimal = _mm256_cmpeq_epi64(dollar, _mm256_setzero_si256());
  const __m256i bytes = _mm256_andnot_si256(dollar, lanes);
  const __m256i digits = DigitValues(bytes);
  // Each digit pair joined in 16 bits, each four in 32, each eight in 64, by the lane's base:
  // a blend takes the decimal factor where the lane is decimal.
  const __m256i pairs = JoinedPairs(digits, decimal);
  const __m256i fours =
      _mm256_madd_epi16(pairs, _mm256_blendv_epi8(Constant(&WideConstants::hexadecimalFour),
                                                  Constant(&WideConstants::decimalFour), decimal));
  return _mm256_add_epi64(
      _mm256_mul_epu32(fours, _mm256_blendv_epi8(Constant(&WideConstants::hexadecimalEight),
                                                 Constant(&WideConstants::decimalEight), decimal)),
      _mm256_srli_epi64(fours, 32));
}

// The four values of the lanes that ConvertFourLanes or ConvertFourDecimalLanes leaves, whose
// high words are 0, and whether any lies above limit.
template <std::int32_t limit>
[[gnu::target("avx2")]] inline FourValues ValuesOf(__m256i converted) {
  alignas(32) std::int32_t words[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), converted); // NOLINT
  return {{words[0], words[2], words[4], words[6]}, Above<limit>(converted)};
}

// The values of four texts of a window at window, decimal or (withLetters) $ hexadecimal too,
// that end at end[0] to end[3]: EndLanes converted. Every value is below 2^31, so that limit
// compares with it as it stands.
template <bool withLetters, std::int32_t limit = INT32_MAX>
[[gnu::target("avx2")]] inline FourValues ConvertTextsByEnds(const std::uint8_t* window,
                                                             const std::uint32_t (&end)[4]) {
  const __m256i lanes = EndLanes(window, end[0], end[1], end[2], end[3]);
  return ValuesOf<limit>(withLetters ? ConvertFourLanes(lanes) : ConvertFourDecimalLanes(lanes));
}

// As FourValues, for eight texts.
struct EightValues {
  std::int32_t value[8];
  std::uint32_t above;
};

// EndLanes for eight texts of four bytes at most after their leading zeros, each lane the
// four bytes that end at the text's end.
[[gnu::target("avx2")]] inline __m256i ShortEndLanes(const std::uint8_t* window,
                                                     const std::uint32_t (&end)[8]) {
  std::uint32_t lane[8] = {};
  for (std::uint32_t i = 0; i < 8; ++i) {
    std::memcpy(&lane[i], window + end[i] - 3, sizeof lane[i]);
  }
  const auto at = [&lane](std::uint32_t i) { return static_cast<int>(lane[i]); };
  const __m256i bytes = _mm256_set_epi32(at(7), at(6), at(5), at(4), at(3), at(2), at(1), at(0));
  __m256i below = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, Constant(&WideConstants::blank)), bytes);
  below = _mm256_or_si256(below, _mm256_srli_epi32(below, 8));
  below = _mm256_or_si256(below, _mm256_srli_epi32(below, 16));
  return _mm256_andnot_si256(below, bytes);
}

// ConvertTextsByEnds for eight texts of four bytes at most after their leading zeros, decimal
// or (withLetters) $ hexadecimal too (whose $ then lies in the lane), that end at end[0] to
// end[7]: ShortEndLanes converted, each lane joining its digits by the factors of its own
// base; with whether any value lies above limit.
template <bool withLetters, std::int32_t limit = INT32_MAX>
[[gnu::target("avx2")]] inline EightValues ConvertTextsByEnds(const std::uint8_t* window,
                                                              const std::uint32_t (&end)[8]) {
  const __m256i lanes = ShortEndLanes(window, end);
  __m256i values;
  if constexpr (withLetters) {
    const __m256i dollar = _mm256_cmpeq_epi8(lanes, Constant(&WideConstants::dollar));
    const __m256i decimal = _mm256_cmpeq_epi32(dollar, _mm256_setzero_si256());
    const __m256i bytes = _mm256_andnot_si256(dollar, lanes);
    const __m256i pairs = JoinedPairs(DigitValues(bytes), decimal);
    values = _mm256_madd_epi16(pairs,
                               _mm256_blendv_epi8(Constant(&WideConstants::hexadecimalFour),
                                                  Constant(&WideConstants::decimalFour), decimal));
  } else {
    const __m256i digits = _mm256_and_si256(lanes, Constant(&WideConstants::lowBits));
    const __m256i pairs = _mm256_maddubs_epi16(digits, Constant(&WideConstants::decimalPair));
    values = _mm256_madd_epi16(pairs, Constant(&WideConstants::decimalFour));
  }
  EightValues eight{};
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(eight.value), values); // NOLINT
  eight.above = Above<limit>(values);
  return eight;
}

#endif

} // namespace velk::reading
