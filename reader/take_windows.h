#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "reader/block.h"
#include "reader/window.h"

// The one driver of windows, for every kernel that reads a run of numbers a window at a time.
namespace velk::reading {

static_assert(ReadPadding >= WindowSize,
              "a window read from the sentinel on must stay inside the padding");

// TakeRun (reader/kernel.h) a window at a time, by a kernel of windows: a type K with
//   static constexpr std::uint32_t readsBefore;  // bytes before a window that it reads
//   static bool MayStartAt(const BlockText& text, const std::uint8_t* next);
//   static Window Find(const std::uint8_t* window);  // reads the 64 bytes from window
//   template <typename Sink>
//   static const std::uint8_t* TakeTexts(const std::uint8_t* window, Window& found,
//                                        std::uint32_t& texts, Sink& sink);
// TakeTexts hands the values of the first texts of the window, at most texts of them, to the
// sink, lowers texts to those it took where it leaves some to the next window, clears their
// starts in found and returns the place right behind the last. It reads the bytes from
// readsBefore before the window to the seventh behind its stop. Windows follow one another
// for as long as each ends where the next can start; a window starts at the place of the next
// read, never further than the sentinel, so that its bytes lie within the padding.
template <typename Kernel, typename Sink>
[[gnu::always_inline]] inline const std::uint8_t*
TakeWindows(const BlockText& text, const std::uint8_t* next, std::uint32_t& left, Sink& sink) {
  if (!Kernel::MayStartAt(text, next)) {
    return next;
  }
  for (;;) {
    const std::uint8_t* const window = next;
    assert(window <= text.sentinel &&
           MayRead(text, window - Kernel::readsBefore, Kernel::readsBefore + WindowSize));
    Window found = Kernel::Find(window);
    std::uint32_t texts = std::min(left, found.texts);
    next = Kernel::TakeTexts(window, found, texts, sink);
    left -= texts;
    if (left == 0) {
      return next;
    }
    const std::uint32_t from = ResumeAt(found);
    next = window + from;
    if (!GoesOn(found, from)) {
      return next;
    }
  }
}

} // namespace velk::reading
