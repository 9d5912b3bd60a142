#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reader/block.h"
#include "reader/bytes.h"
#include "reader/kernel.h"
#include "reader/take_windows.h"
#include "reader/window.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The AVX2 kernel, for the processors of AVX2 and of the bit instructions (BMI1, BMI2,
// POPCNT) of the same generation. A window's bytes are sorted 32 at a time; each text's lane
// is the bytes that end at its end, those at and below a separator cleared side by side, so
// that only the ends are looked for; the texts are converted four or eight at a time, and
// each group is tested against the sink's limit in one comparison.
//
// Every function of this file that holds an instruction of AVX2 is in namespace avx2 and
// built for it by its own target attribute, and is inlined only into code built for it: no
// such instruction reaches the rest of the program (a test of the built velk holds that).
namespace velk::reading {

#if defined(__x86_64__) && defined(__GNUC__)
namespace avx2 {

// Whether this processor and its system run the kernel: asked of the processor, once for
// every call (the choice of kernel keeps the answer).
bool ProcessorRunsIt();

// Bit i for the top bit of byte i.
[[gnu::target("avx2")]] inline std::uint32_t MaskOf(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The constants of the kernel, 32 bytes each: a byte, or a word of 16, 32 or 64 bits,
// repeated.
struct alignas(32) Constants {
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

inline constexpr Constants constants = [] {
  Constants c{};
  const auto repeat = [](Constants::Bytes& bytes, std::uint64_t word, std::uint32_t size) {
    for (std::uint32_t i = 0; i < 32; ++i) {
      bytes[i] = static_cast<std::uint8_t>(word >> (8 * (i % size)));
    }
  };
  repeat(c.digitBase, 0x80 + '0', 1);
  repeat(c.digitCount, 0x80 + 10, 1);
  repeat(c.blank, HighestSeparator, 1);
  repeat(c.letterBase, 0x80 + 'a', 1);
  repeat(c.letterCount, 0x80 + 6, 1);
  repeat(c.dollar, '$', 1);
  repeat(c.endOfText, EndOfText, 1);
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

// One of the constants in table.
[[gnu::target("avx2")]] inline __m256i Load(const Constants* table,
                                            const Constants::Bytes Constants::*member) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table->*member)); // NOLINT
}

// One of the constants, taken from a place the optimizer does not look through: the
// instruction that uses it then reads it from memory, where the optimizer would otherwise
// make it again in registers, at two or three instructions, for every window.
[[gnu::target("avx2")]] inline __m256i Constant(const Constants::Bytes Constants::*member) {
  const Constants* table = &constants;
  asm("" : "+r"(table));
  return Load(table, member);
}

// The window at text, 32 bytes at a time, as FindWindowByBytes finds it. Reads the 64 bytes
// from text. Each half takes the constants from a place that the optimizer does not look
// through and that it knows only once the half's bytes are loaded, so that it neither keeps
// them in registers from one half to the other nor loads them early.
[[gnu::target("avx2")]] inline Window FindWideWindow(const std::uint8_t* text) {
  std::uint64_t texts = 0;
  std::uint64_t blanks = 0;
  std::uint64_t letters = 0;
  std::uint64_t dollars = 0;
  std::uint64_t zeros = 0;
  for (std::uint32_t part = 0; part < WindowSize / 32; ++part) {
    const __m256i bytes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32 * part)); // NOLINT
    const Constants* table = &constants;
    asm("" : "+r"(table) : "x"(bytes));
    // A range of bytes moved to the lowest signed bytes is found by one signed comparison.
    const __m256i digit =
        _mm256_cmpgt_epi8(Load(table, &Constants::digitCount),
                          _mm256_sub_epi8(bytes, Load(table, &Constants::digitBase)));
    const __m256i letter =
        _mm256_cmpgt_epi8(Load(table, &Constants::letterCount),
                          _mm256_sub_epi8(_mm256_or_si256(bytes, Load(table, &Constants::blank)),
                                          Load(table, &Constants::letterBase)));
    const __m256i dollar = _mm256_cmpeq_epi8(bytes, Load(table, &Constants::dollar));
    // A separator stays the same under a minimum with 0x20, and is no 0x1A.
    const __m256i low =
        _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, Load(table, &Constants::blank)), bytes);
    const __m256i blank =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, Load(table, &Constants::endOfText)), low);
    const std::uint32_t at = 32 * part;
    texts |= std::uint64_t{MaskOf(_mm256_or_si256(digit, _mm256_or_si256(letter, dollar)))} << at;
    blanks |= std::uint64_t{MaskOf(blank)} << at;
    letters |= std::uint64_t{MaskOf(letter)} << at;
    dollars |= std::uint64_t{MaskOf(dollar)} << at;
    zeros |= std::uint64_t{MaskOf(_mm256_cmpeq_epi8(bytes, Load(table, &Constants::zero)))} << at;
  }
  // A window of decimal texts alone, the common case, leaves out their tests.
  if ((letters | dollars) == 0) {
    return WindowOf(texts, blanks, 0, 0, zeros);
  }
  return WindowOf(texts, blanks, letters, dollars, zeros);
}

// The values of a group of texts converted side by side, in the order of their texts, and
// whether any of them lies above a limit (not 0 where one does). Where a group holds fewer
// texts, the lanes beyond them repeat the last.
template <std::uint32_t group> struct Values {
  std::int32_t value[group];
  std::uint32_t above;
};

// A limit of values in every 32-bit word, taken like the constants.
template <std::int32_t limit> struct alignas(32) LimitWords { std::int32_t word[8]; };
template <std::int32_t limit>
inline constexpr LimitWords<limit> limitWords = {
    {limit, limit, limit, limit, limit, limit, limit, limit}};

// Not 0 where a 32-bit word of words lies above limit.
template <std::int32_t limit> [[gnu::target("avx2")]] inline std::uint32_t Above(__m256i words) {
  const LimitWords<limit>* limits = &limitWords<limit>;
  asm("" : "+r"(limits));
  const __m256i bound = _mm256_load_si256(reinterpret_cast<const __m256i*>(limits->word)); // NOLINT
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi32(words, bound)));
}

// Each lane of laneBytes bytes (8 or 4) shifted right by bits.
template <std::uint32_t laneBytes, int bits>
[[gnu::target("avx2")]] inline __m256i ShiftLanes(__m256i lanes) {
  if constexpr (laneBytes == 8) {
    return _mm256_srli_epi64(lanes, bits);
  } else {
    return _mm256_srli_epi32(lanes, bits);
  }
}

// The lanes of the texts of a window at window that end at end[0], end[1] and on: each lane
// the laneBytes bytes (8 or 4) that end at its text's end, the bytes below the text's first
// one cleared. In each lane every byte at or below a separator (a byte up to 0x20; the bytes
// that count hold no 0x1A) is cleared with every byte below it. A window that starts at a
// text has a separator before it, so that this holds for its first text too. So a lane of 8
// bytes is what TextLane leaves from the text's first byte, its $ included; a lane of 4 is
// that of a text of four bytes at most after its leading zeros, its value's bytes. Reads the
// laneBytes bytes that end at each end, up to laneBytes - 1 bytes before the window among
// them.
template <std::uint32_t laneBytes>
[[gnu::target("avx2")]] inline __m256i EndLanes(const std::uint8_t* window,
                                                const std::uint32_t (&end)[32 / laneBytes]) {
  __m256i bytes;
  if constexpr (laneBytes == 8) {
    std::uint64_t lane[4] = {};
    for (std::uint32_t i = 0; i < 4; ++i) {
      std::memcpy(&lane[i], window + end[i] - 7, sizeof lane[i]);
    }
    const auto at = [&lane](std::uint32_t i) { return static_cast<long long>(lane[i]); };
    bytes = _mm256_set_epi64x(at(3), at(2), at(1), at(0));
  } else {
    std::uint32_t lane[8] = {};
    for (std::uint32_t i = 0; i < 8; ++i) {
      std::memcpy(&lane[i], window + end[i] - 3, sizeof lane[i]);
    }
    const auto at = [&lane](std::uint32_t i) { return static_cast<int>(lane[i]); };
    bytes = _mm256_set_epi32(at(7), at(6), at(5), at(4), at(3), at(2), at(1), at(0));
  }
  __m256i below = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, Constant(&Constants::blank)), bytes);
  below = _mm256_or_si256(below, ShiftLanes<laneBytes, 8>(below));
  below = _mm256_or_si256(below, ShiftLanes<laneBytes, 16>(below));
  if constexpr (laneBytes == 8) {
    below = _mm256_or_si256(below, ShiftLanes<laneBytes, 32>(below));
  }
  return _mm256_andnot_si256(below, bytes);
}

// The value of each digit byte of text lanes, decimal or hexadecimal: its low four bits, 9
// more for a letter.
[[gnu::target("avx2")]] inline __m256i DigitValues(__m256i bytes) {
  return _mm256_add_epi8(_mm256_and_si256(bytes, Constant(&Constants::lowBits)),
                         _mm256_and_si256(_mm256_cmpgt_epi8(bytes, Constant(&Constants::nine)),
                                          Constant(&Constants::letterValue)));
}

// Each pair of neighbouring digits joined in 16 bits, by 10 where decimal is set and 16
// elsewhere.
[[gnu::target("avx2")]] inline __m256i JoinedPairs(__m256i digits, __m256i decimal) {
  return _mm256_maddubs_epi16(digits,
                              _mm256_blendv_epi8(Constant(&Constants::hexadecimalPair),
                                                 Constant(&Constants::decimalPair), decimal));
}

// The values of four texts of a window at window, decimal or (withLetters) $ hexadecimal too,
// that end at end[0] to end[3], each lane of EndLanes<8> joining its digits by the factors of
// its own base, and whether any lies above limit. Every value is below 2^31 (a text that
// counts has eight bytes at most, its $ included), so that limit compares with it as it
// stands.
template <bool withLetters, std::int32_t limit = INT32_MAX>
[[gnu::target("avx2")]] inline Values<4> ConvertTextsByEnds(const std::uint8_t* window,
                                                            const std::uint32_t (&end)[4]) {
  const __m256i lanes = EndLanes<8>(window, end);
  // Each digit pair joined in 16 bits, each four in 32, each eight in 64, by the lane's base.
  __m256i converted;
  if constexpr (withLetters) {
    // The $ becomes a leading zero; a lane without one is decimal, and a blend takes the
    // decimal factor there.
    const __m256i dollar = _mm256_cmpeq_epi8(lanes, Constant(&Constants::dollar));
    const __m256i decimal = _mm256_cmpeq_epi64(dollar, _mm256_setzero_si256());
    const __m256i pairs = JoinedPairs(DigitValues(_mm256_andnot_si256(dollar, lanes)), decimal);
    const __m256i fours =
        _mm256_madd_epi16(pairs, _mm256_blendv_epi8(Constant(&Constants::hexadecimalFour),
                                                    Constant(&Constants::decimalFour), decimal));
    converted = _mm256_add_epi64(
        _mm256_mul_epu32(fours, _mm256_blendv_epi8(Constant(&Constants::hexadecimalEight),
                                                   Constant(&Constants::decimalEight), decimal)),
        _mm256_srli_epi64(fours, 32));
  } else {
    const __m256i digits = _mm256_and_si256(lanes, Constant(&Constants::lowBits));
    const __m256i pairs = _mm256_maddubs_epi16(digits, Constant(&Constants::decimalPair));
    const __m256i fours = _mm256_madd_epi16(pairs, Constant(&Constants::decimalFour));
    converted = _mm256_add_epi64(_mm256_mul_epu32(fours, Constant(&Constants::decimalEight)),
                                 _mm256_srli_epi64(fours, 32));
  }
  // Each value in the low 32 bits of its lane, the high ones 0.
  alignas(32) std::int32_t words[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), converted); // NOLINT
  return {{words[0], words[2], words[4], words[6]}, Above<limit>(converted)};
}

// The same for eight texts of four bytes at most after their leading zeros, that end at
// end[0] to end[7], in the lanes of EndLanes<4>.
template <bool withLetters, std::int32_t limit = INT32_MAX>
[[gnu::target("avx2")]] inline Values<8> ConvertTextsByEnds(const std::uint8_t* window,
                                                            const std::uint32_t (&end)[8]) {
  const __m256i lanes = EndLanes<4>(window, end);
  __m256i converted;
  if constexpr (withLetters) {
    const __m256i dollar = _mm256_cmpeq_epi8(lanes, Constant(&Constants::dollar));
    const __m256i decimal = _mm256_cmpeq_epi32(dollar, _mm256_setzero_si256());
    const __m256i pairs = JoinedPairs(DigitValues(_mm256_andnot_si256(dollar, lanes)), decimal);
    converted =
        _mm256_madd_epi16(pairs, _mm256_blendv_epi8(Constant(&Constants::hexadecimalFour),
                                                    Constant(&Constants::decimalFour), decimal));
  } else {
    const __m256i digits = _mm256_and_si256(lanes, Constant(&Constants::lowBits));
    const __m256i pairs = _mm256_maddubs_epi16(digits, Constant(&Constants::decimalPair));
    converted = _mm256_madd_epi16(pairs, Constant(&Constants::decimalFour));
  }
  Values<8> eight{};
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(eight.value), converted); // NOLINT
  eight.above = Above<limit>(converted);
  return eight;
}

// The limit of a sink's groups; one that takes no group has none.
template <typename Sink> constexpr std::int32_t LimitOf() {
  if constexpr (Sink::takesGroups) {
    static_assert(Sink::limit >= 0);
    return Sink::limit;
  } else {
    return INT32_MAX;
  }
}

// The first texts of a window, at most texts of them, in groups of group (8 where no text has
// more than four bytes after its leading zeros, else 4), each lane loaded by the text's end
// (EndLanes). Where the window holds no more texts than are wanted and fewer than half a
// group are left after its last whole group, they are left to the next window, which starts
// at the first of them and takes them in a group (texts becomes the number taken); else they
// are converted as a group of their own. The starts of the texts taken are cleared; returns
// the place right behind the last.
template <std::uint32_t group, bool withLetters, typename Sink>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline const std::uint8_t*
TakeGroups(const std::uint8_t* window, Window& found, std::uint32_t& texts, Sink& sink) {
  constexpr std::int32_t limit = LimitOf<Sink>();
  std::uint64_t ends = found.ends;
  std::uint32_t end[group] = {};
  const auto hand = [&](const Values<group>& values, std::uint32_t count) {
    if constexpr (Sink::takesGroups) {
      if (values.above == 0) {
        sink(ValueGroup{values.value, count});
        return;
      }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      sink(values.value[i], window + end[i] + 1);
    }
  };
  std::uint32_t t = texts;
  for (; t >= group; t -= group) {
    for (std::uint32_t& e : end) {
      e = LowestBit(ends);
      ends &= ends - 1;
    }
    hand(ConvertTextsByEnds<withLetters, limit>(window, end), group);
  }
  if (t != 0 && t < group / 2 && t != texts && texts == found.texts) { // left to the next window
    texts -= t;
  } else if (t != 0) { // the lanes beyond the texts left repeat the last of them
    for (std::uint32_t i = 0; i < group; ++i) {
      end[i] = i < t ? LowestBit(ends) : end[i - 1];
      ends &= ends - 1;
    }
    hand(ConvertTextsByEnds<withLetters, limit>(window, end), t);
  }
  // An end has a separator behind it in the window, so the last is below 63.
  found.starts &= ~std::uint64_t{0} << (end[group - 1] + 1);
  return window + end[group - 1] + 1;
}

// TakeGroups in the groups of the window's kind, for a window with or without $.
template <typename Sink>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline const std::uint8_t*
TakeTexts(const std::uint8_t* window, Window& found, std::uint32_t& texts, Sink& sink) {
  if (texts == 0) {
    return window;
  }
  if (found.fives == 0) {
    return found.dollars == 0 ? TakeGroups<8, false>(window, found, texts, sink)
                              : TakeGroups<8, true>(window, found, texts, sink);
  }
  return found.dollars == 0 ? TakeGroups<4, false>(window, found, texts, sink)
                            : TakeGroups<4, true>(window, found, texts, sink);
}

} // namespace avx2

// The kernel (reader/kernel.h) of windows (reader/take_windows.h). A lane reaches up to seven
// bytes before its window, and holds only its own text where a separator stands before the
// first text: so a window starts only where seven bytes of the block lie before it (the
// block promises none before its first), and behind a separator or at one.
struct Avx2Kernel {
  static constexpr const char* name = "AVX2";
  static constexpr bool built = true;
  static bool Available() { return avx2::ProcessorRunsIt(); }

  static constexpr std::uint32_t readsBefore = 7;
  [[gnu::always_inline]] static bool MayStartAt(const BlockText& text, const std::uint8_t* next) {
    return next - text.first >= std::ptrdiff_t{readsBefore} - std::ptrdiff_t{ReadableBefore} &&
           (next[-1] <= HighestSeparator || next[0] <= HighestSeparator);
  }
  [[gnu::target("avx2")]] static Window Find(const std::uint8_t* window) {
    return avx2::FindWideWindow(window);
  }
  template <typename Sink>
  [[gnu::target("avx2,bmi,bmi2,popcnt")]] static const std::uint8_t*
  TakeTexts(const std::uint8_t* window, Window& found, std::uint32_t& texts, Sink& sink) {
    return avx2::TakeTexts(window, found, texts, sink);
  }

  template <typename Sink>
  [[gnu::target("avx2,bmi,bmi2,popcnt")]] static const std::uint8_t*
  TakeRun(const BlockText& text, const std::uint8_t* next, std::uint32_t& left, Sink& sink) {
    return TakeWindows<Avx2Kernel>(text, next, left, sink);
  }
};
#else
// Only a build for x86-64 has this kernel.
struct Avx2Kernel {
  static constexpr const char* name = "AVX2";
  static constexpr bool built = false;
  static bool Available() { return false; }
};
#endif

} // namespace velk::reading
