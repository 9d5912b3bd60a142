#pragma once

#include <cstdint>

#include "reader/block.h"

// What every kernel of the reader is. A kernel takes the common case of a run of numbers
// from a block's text; whatever it leaves, the exact reading takes (reader/exact_reading.h).
//
// A kernel is a type K with
//   static constexpr const char* name;
//   static bool Available();  // whether this build and this processor run it
//   template <typename Sink>
//   static const std::uint8_t* TakeRun(const BlockText& text, const std::uint8_t* next,
//                                      std::uint32_t& left, Sink& sink);
// TakeRun reads the texts from next on (text.first <= next <= text.sentinel) one after
// another, as the exact reading would read them from next, up to left of them (left > 0),
// and lowers left by those it takes. It stops at the first text that it does not take:
// where it returns, the exact reading reads the next one, and only separators lie between
// the last text taken and that place; when left reaches 0, it returns right behind the
// last text. It takes no text whose end it cannot see, so none that the sentinel ends: the
// next block may go on with it. It reads within the contract of BlockText alone, and never
// asks the system anything nor sets a failure.
//
// It hands each value to the sink as sink(value, behind), behind the place right behind its
// text; where Sink::takesGroups, it may hand values converted side by side as
// sink(ValueGroup) instead, a group in which each value lies from 0 to Sink::limit.
namespace velk::reading {

// Values of texts read side by side: count of them, in the order of their texts.
struct ValueGroup {
  const std::int32_t* value;
  std::uint32_t count;
};

} // namespace velk::reading
