#pragma once

#include <climits>
#include <cstdint>
#include <type_traits>

#include "reader/avx2_kernel.h"
#include "reader/block.h"
#include "reader/choice.h"
#include "reader/exact_reading.h"
#include "reader/kernel.h"
#include "reader/place_kept.h"
#include "reader/scalar_kernel.h"
#include "reader/sse2_kernel.h"
#include "textio/text_file.h"

// The reader's calls: numbers read from an input file one at a time or in runs. How they are
// found is the kernels' (reader/kernel.h); every number reads as the exact reading reads it.
namespace velk {

// ReadAnyNumber (reader/exact_reading.h), the common case taken here by the scalar kernel.
inline std::int32_t ReadNumber(Frame& frame, TextFile& file) {
  if (frame.failureCode == 0) {
    const std::uint8_t* next = file.buffer.bytes + file.position;
    std::int32_t value = 0;
    const bool common = reading::ReadCommonNumber(next, value);
    file.position = static_cast<std::uint32_t>(next - file.buffer.bytes);
    if (common) {
      return value;
    }
  }
  return ReadAnyNumber(frame, file);
}

// count ReadNumber calls in a row (none when count is 0 or less), each value handed to
// take(value, mayHaveFailed) before the next number is read; take reads nothing itself.
// mayHaveFailed is false when the number was taken from the block in hand by a kernel,
// which asks nothing of the system and sets no failure, and no failure was pending: the
// caller's check of the read can be left out then. A take made by reading::Within is also
// handed values a group at a time, each of which lies from 0 to its limit, in place of
// take(value, false) for each; it is for a caller that keeps the place AtReturn.
template <PlaceKept place = PlaceKept::AtReturn, typename Take>
void ReadNumbers(Frame& frame, TextFile& file, std::int32_t count, const Take& take);

namespace reading {

// A take of values one by one, and of groups of values each of which lies from 0 to limit.
template <std::int32_t limitOfGroups, typename One, typename Group> struct Within : One, Group {
  static_assert(limitOfGroups >= 0);
  static constexpr std::int32_t limit = limitOfGroups;
  Within(One one, Group group) : One(one), Group(group) {}
  using One::operator();
  using Group::operator();
};
template <std::int32_t limit, typename One, typename Group>
Within<limit, One, Group> MakeWithin(One one, Group group) {
  return {one, group};
}

template <typename Take>
inline constexpr bool TakesGroups = std::is_invocable_v<Take&, const ValueGroup&>;

// The sink (reader/kernel.h) of a take: it keeps the place where asked, and hands groups on
// where the take takes them. Holds a copy of the take, which no store of the take can reach.
template <PlaceKept place, typename Take> struct Handing {
  static constexpr bool takesGroups = TakesGroups<Take>;
  static constexpr std::int32_t limit = [] {
    if constexpr (takesGroups) {
      return Take::limit;
    } else {
      return INT32_MAX;
    }
  }();
  static_assert(place == PlaceKept::AtReturn || !takesGroups);

  [[gnu::always_inline]] void operator()(std::int32_t value, const std::uint8_t* behind) {
    if constexpr (place == PlaceKept::ForEachNumber) {
      file.position = static_cast<std::uint32_t>(behind - file.buffer.bytes);
    }
    take(value, false);
  }
  [[gnu::always_inline]] void operator()(const ValueGroup& group) { take(group); }

  TextFile& file;
  Take take;
};

// ReadNumbers by one kernel: the kernel takes what it can, the exact reading the next number
// wherever it stops, then the kernel goes on.
template <typename Kernel, PlaceKept place, typename Take>
[[gnu::always_inline]] inline void ReadRun(Frame& frame, TextFile& file, std::int32_t count,
                                           const Take& take) {
  if (count <= 0) {
    return;
  }
  Handing<place, Take> sink{file, take};
  const std::uint8_t* next = file.buffer.bytes + file.position;
  auto left = static_cast<std::uint32_t>(count);
  for (;;) {
    if (frame.failureCode == 0) {
      next = Kernel::TakeRun(TextOf(file.buffer, file.fillCount), next, left, sink);
      if (left == 0) {
        break;
      }
    }
    file.position = static_cast<std::uint32_t>(next - file.buffer.bytes);
    const std::int32_t value = ReadAnyNumber(frame, file);
    next = file.buffer.bytes + file.position;
    sink.take(value, true);
    if (--left == 0) {
      break;
    }
  }
  file.position = static_cast<std::uint32_t>(next - file.buffer.bytes);
}

// Runs shorter than this are read by the scalar kernel: a window costs more than the few
// texts it would hold.
inline constexpr std::int32_t ShortestRunByWindows = 8;

#if defined(__x86_64__) && defined(__GNUC__)
namespace avx2 {
// ReadRun by the AVX2 kernel, built for it as the kernel is.
template <PlaceKept place, typename Take>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] void ReadNumbers(Frame& frame, TextFile& file,
                                                         std::int32_t count, const Take& take) {
  ReadRun<Avx2Kernel, place>(frame, file, count, take);
}
} // namespace avx2
#endif

} // namespace reading

// ReadNumbers by the scalar kernel alone, whatever the count.
template <PlaceKept place = PlaceKept::AtReturn, typename Take>
void ReadNumbersOneByOne(Frame& frame, TextFile& file, std::int32_t count, const Take& take) {
  reading::ReadRun<reading::ScalarKernel, place>(frame, file, count, take);
}

template <PlaceKept place, typename Take>
void ReadNumbers(Frame& frame, TextFile& file, std::int32_t count, const Take& take) {
  if constexpr (reading::HasWindows) {
    if (count >= reading::ShortestRunByWindows) {
#if defined(__x86_64__) && defined(__GNUC__)
      if (reading::HasWideWindows()) {
        reading::avx2::ReadNumbers<place>(frame, file, count, take);
        return;
      }
#endif
      reading::ReadRun<reading::Sse2Kernel, place>(frame, file, count, take);
      return;
    }
  }
  ReadNumbersOneByOne<place>(frame, file, count, take);
}

} // namespace velk
