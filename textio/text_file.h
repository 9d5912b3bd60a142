#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <type_traits>

#include "platform/failure_numbers.h"
#include "platform/platform.h"
#include "textio/number_window.h"
#include "textio/short_number.h"

// Text files: numbers read from them, numbers and line ends written to them. No operation
// here stops the program or returns a failure: a failure only stores its number in
// failureCode, and the caller's CheckFileResult stops the run with it.
namespace velk {

// An output file's text is written out in pieces of BufferSize bytes; an input file is read
// in blocks of ReadBlockSize. Both use the one buffer of the TextFile.
inline constexpr std::uint16_t BufferSize = 128;
inline constexpr std::uint32_t ReadBlockSize = 65536;
// Bytes behind a filled block: the sentinel, then room for the widest load of the reader, so
// that a load at any place up to the sentinel stays inside the buffer.
inline constexpr std::uint32_t ReadPadding = 64;
static_assert(ReadPadding >= reading::WindowSize,
              "a window read from the sentinel on must stay inside the buffer");
inline constexpr std::uint16_t MaxNameLength = 79;
inline constexpr std::uint16_t MaxNumberLength = 32;

enum class FileState : std::uint8_t { Closed, OpenForReading, OpenForWriting };

struct TextFile {
  char name[MaxNameLength + 1];
  FileState state;
  int handle;
  // Reading: bytes the last block delivered. Unused while writing.
  std::uint32_t fillCount;
  // Reading: the next unread byte, 0 <= position <= fillCount. Writing: bytes buffered.
  std::uint32_t position;
  // Reading: a read has returned 0. No further read is made: on a terminal or a FIFO, what
  // comes after the end is not part of the input.
  bool atEnd;
  // Reading: buffer[fillCount] is always the sentinel (see read_number.cpp).
  alignas(64) std::uint8_t buffer[ReadBlockSize + ReadPadding];
};

// Names the call of CheckFileResult or CheckStackRoom (or a limit check) that stopped a run.
using Place = std::uint16_t;

// Where a failure was detected. The pair 0, 0 is no location: a stop without a report line.
struct FailureLocation {
  std::uint16_t module;
  Place place;
};

// "Runtime error NNN at MMMM:PPPP." CR LF.
inline constexpr std::uint16_t ReportLength = 33;

// What one run keeps of its text files and its end: everything the text files and the stop
// sequence change belongs to the run's frame, so that runs can follow one another and go on
// at once. StartUp makes it ready for a run.
struct Frame {
  // The number of the pending failure, 0 while none is. Set by a failing operation,
  // replacing what was there; nothing sets it back to 0 during a run.
  std::int16_t failureCode;
  // The solver's two files, closed by the stop sequence whenever the run ends.
  TextFile inputFile;
  TextFile outputFile;
  // The system the files are reached through, and the caller's stop request (as
  // platform::Kept keeps it).
  platform::System system;
  // The folder EnterFolder opened for the run, -1 for none.
  int folderHandle;
  // How the run ended, once it has: the status, where the failure was detected, and the
  // report line (empty when there is no location).
  std::uint16_t exitStatus;
  FailureLocation location;
  char reportLine[ReportLength + 1];
  // Where the stop sequence goes on: RunUntilStopped, which started the run.
  std::jmp_buf stopped;
};

// Binds the first 79 characters of name; the file is Closed with an empty buffer. Never fails.
void BindName(TextFile& file, const char* name);
// The file is open only once the system has handed over a handle; an open that the stop
// request cuts short ends the run at once, with the file Closed.
void OpenExisting(Frame& frame, TextFile& file);
// Opens the folder at path; from then on the run's files are taken by their names inside
// it, whatever its path's length. A refused open leaves the run where it was, with the
// failure pending. The stop sequence closes the folder after the files.
void EnterFolder(Frame& frame, const char* path);
// Skips separators (bytes 0x00 to 0x20 but 0x1A) and converts the next number text of at
// most 32 bytes: decimal within 32 bits, or $ and at most 8 significant hexadecimal digits,
// either with an optional sign. Yields 0 with no failure where no number is left (the end of
// the file, or a 0x1A, which is never consumed); yields 0 with InvalidNumber for any other
// text, and 0 without reading anything while a failure is pending. The common case is
// taken here, every other one by ReadAnyNumber.
inline std::int32_t ReadNumber(Frame& frame, TextFile& file);
// ReadNumber for every case, out of line.
std::int32_t ReadAnyNumber(Frame& frame, TextFile& file);
// Nothing read, nothing buffered.
void EmptyBuffer(TextFile& file);
// Writes out an output file's buffer, then closes; a file that is not open is FileNotOpen.
// The file is Closed afterwards in every case.
void CloseFile(Frame& frame, TextFile& file);
// Hands the buffered bytes to the system in one write; they leave the buffer either way. A
// write that the stop request cuts short records nothing: the check that follows ends the
// run.
void WriteOutBuffer(Frame& frame, TextFile& file);

// Creates the bound file, or empties it once it holds its lock (platform::CreateFile). Once
// an ordinary file is emptied, the run no longer heeds its stop request: the result is
// written whole and closed, and the run ends as it would have without the stop.
void CreateForWriting(Frame& frame, TextFile& file);
// Puts the decimal text of value, led by blanks up to width. Puts nothing while a failure is
// pending, like EndLine.
void WriteNumber(Frame& frame, TextFile& file, std::int32_t value, std::int16_t width);
// Puts CR LF.
void EndLine(Frame& frame, TextFile& file);

namespace reading {

// The common case of ReadNumber from next on: true with the value, and next behind its
// text; false with next at the first byte that is no separator, for ReadAnyNumber.
inline bool ReadCommonNumber(const std::uint8_t*& next, std::int32_t& value) {
  // One or two separators are taken without a branch; every loop stops at the sentinel
  // behind the block.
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

} // namespace reading

inline std::int32_t ReadNumber(Frame& frame, TextFile& file) {
  if (frame.failureCode == 0) {
    const std::uint8_t* next = file.buffer + file.position;
    std::int32_t value = 0;
    const bool common = reading::ReadCommonNumber(next, value);
    file.position = static_cast<std::uint32_t>(next - file.buffer);
    if (common) {
      return value;
    }
  }
  return ReadAnyNumber(frame, file);
}

// Whether ReadNumbers brings file.position up to date before it hands on each value, for a
// caller that looks at it, or only when it returns.
enum class PlaceKept : std::uint8_t { AtReturn, ForEachNumber };

// count ReadNumber calls in a row (none when count is 0 or less), each value handed to
// take(value, mayHaveFailed) before the next number is read; take reads nothing itself.
// mayHaveFailed is false when the number was taken from the block in hand by the common
// case, which asks nothing of the system and sets no failure, and no failure was pending:
// the caller's check of the read can be left out then. A take made by reading::Within is
// also handed the values that windows convert side by side a group at a time, where none of
// them lies above its limit, in place of take(value, false) for each; it is for a caller
// that keeps the place AtReturn.
template <PlaceKept place = PlaceKept::AtReturn, typename Take>
void ReadNumbers(Frame& frame, TextFile& file, std::int32_t count, Take take);

namespace reading {

// Values of texts converted side by side and read without a failure: count of them, in the
// order of their texts.
struct ValueGroup {
  const std::int32_t* value;
  std::uint32_t count;
};

// A take of values one by one, and of groups of values none of which lies above limit (0 or
// more).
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

// The limit of a take's groups; one that takes no group has none.
template <typename Take> constexpr std::int32_t LimitOfGroups() {
  if constexpr (TakesGroups<Take>) {
    return Take::limit;
  } else {
    return INT32_MAX;
  }
}

} // namespace reading

// ReadNumbers with one common case at a time: where the next text starts is known only once
// the last one is read. The way of every build that has no window.
template <PlaceKept place = PlaceKept::AtReturn, typename Take>
void ReadNumbersOneByOne(Frame& frame, TextFile& file, std::int32_t count, Take take) {
  const std::uint8_t* next = file.buffer + file.position;
  for (std::int32_t n = 0; n < count; ++n) {
    std::int32_t value = 0;
    if (frame.failureCode == 0 && reading::ReadCommonNumber(next, value)) {
      if constexpr (place == PlaceKept::ForEachNumber) {
        file.position = static_cast<std::uint32_t>(next - file.buffer);
      }
      take(value, false);
    } else {
      file.position = static_cast<std::uint32_t>(next - file.buffer);
      value = ReadAnyNumber(frame, file);
      next = file.buffer + file.position;
      take(value, true);
    }
  }
  file.position = static_cast<std::uint32_t>(next - file.buffer);
}

namespace reading {

// The first texts of the window at window, each handed to take; the place behind the last.
template <bool withLetters, PlaceKept place, typename Take>
[[gnu::always_inline]] inline const std::uint8_t*
TakeWindowTexts(TextFile& file, const std::uint8_t* window, Window& found, std::uint32_t texts,
                Take& take) {
  const std::uint8_t* behind = window;
  const auto hand = [&](std::uint32_t end, std::int32_t value) {
    behind = window + end + 1;
    if constexpr (place == PlaceKept::ForEachNumber) {
      file.position = static_cast<std::uint32_t>(behind - file.buffer);
    }
    take(value, false);
  };
  // The next text's start, end and whether it has a $ (1) or not (0).
  const auto next = [&found](std::uint32_t& start, std::uint32_t& end) {
    start = LowestBit(found.starts);
    end = LowestBit(found.ends);
    found.starts &= found.starts - 1;
    found.ends &= found.ends - 1;
    return withLetters ? static_cast<std::uint32_t>(found.dollars >> start & 1) : 0U;
  };
  std::uint32_t t = texts;
  // Decimal texts two at a time, converted side by side; where there are letters, converting
  // them apart costs less.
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

#if defined(__x86_64__) && defined(__GNUC__)
// How many texts of a Wide window are converted side by side: eight where none has more than
// four bytes after its leading zeros, else four.
[[gnu::always_inline]] inline std::uint32_t WideGroup(const Window& found) {
  return found.fives == 0 ? 8 : 4;
}

// TakeWindowTexts for Wide windows with seven bytes of the block before them, the last of them
// a separator where the window starts at a text: the texts in groups of group (WideGroup), each
// lane loaded by the text's end (EndLanes). Where the window holds no more texts than are wanted
// (texts, which becomes the number taken) and fewer than half a group are left after its last
// whole group, they are left to the next window, which starts at the first of them and takes
// them in a group; else they are converted as a group of their own. The window's starts of
// the texts taken are cleared.
template <std::uint32_t group, bool withLetters, PlaceKept place, typename Take>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline const std::uint8_t*
TakeWideGroups(TextFile& file, const std::uint8_t* window, Window& found, std::uint32_t& texts,
               Take& take) {
  static_assert(place == PlaceKept::AtReturn || !TakesGroups<Take>);
  constexpr std::int32_t limit = LimitOfGroups<Take>();
  std::uint64_t ends = found.ends;
  std::uint32_t end[group] = {};
  const auto hand = [&](const auto& values, std::uint32_t count) {
    if constexpr (TakesGroups<Take>) {
      if (values.above == 0) {
        take(ValueGroup{values.value, count});
        return;
      }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      if constexpr (place == PlaceKept::ForEachNumber) {
        file.position = static_cast<std::uint32_t>(window + end[i] + 1 - file.buffer);
      }
      take(values.value[i], false);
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

// TakeWideGroups in the groups of the window's kind.
template <bool withLetters, PlaceKept place, typename Take>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline const std::uint8_t*
TakeWideWindowTexts(TextFile& file, const std::uint8_t* window, Window& found, std::uint32_t& texts,
                    Take& take) {
  if (texts == 0) {
    return window;
  }
  return WideGroup(found) == 8
             ? TakeWideGroups<8, withLetters, place>(file, window, found, texts, take)
             : TakeWideGroups<4, withLetters, place>(file, window, found, texts, take);
}
#endif

} // namespace reading

// ReadNumbers a window at a time (number_window.h), the windows of every x86-64. Every text
// that no window takes is read by ReadAnyNumber: a text with a sign, a long one, a text cut by
// the end of the block, and whatever is not a valid number. A window starts at the place of
// the next read, never further than the sentinel, so that its bytes lie within the padding.
template <PlaceKept place = PlaceKept::AtReturn, typename Take>
[[gnu::always_inline]] inline void ReadNumbersByWindows(Frame& frame, TextFile& file,
                                                        std::int32_t count, Take take) {
  const std::uint8_t* next = file.buffer + file.position;
  std::int32_t n = 0;
  while (n < count) {
    if (frame.failureCode == 0) {
      const std::uint8_t* const window = next;
      reading::Window found = reading::FindWindow(window);
      const std::uint32_t texts = std::min(static_cast<std::uint32_t>(count - n), found.texts);
      next = found.dollars == 0
                 ? reading::TakeWindowTexts<false, place>(file, window, found, texts, take)
                 : reading::TakeWindowTexts<true, place>(file, window, found, texts, take);
      n += static_cast<std::int32_t>(texts);
      if (n == count) {
        break;
      }
      // The window's texts are used up: the next one starts at the text that it cuts, or
      // else behind its separators. The stop, or a text cut that starts the window, is for
      // the exact way.
      const auto cut = static_cast<std::uint32_t>(std::countr_zero(found.starts));
      const std::uint32_t from = cut < found.stop ? cut : found.stop;
      next = window + from;
      if (from == reading::WindowSize || (from != 0 && from == cut)) {
        continue;
      }
    }
    file.position = static_cast<std::uint32_t>(next - file.buffer);
    const std::int32_t value = ReadAnyNumber(frame, file);
    next = file.buffer + file.position;
    ++n;
    take(value, true);
  }
  file.position = static_cast<std::uint32_t>(next - file.buffer);
}

// Runs shorter than this are read one by one: a window costs more than the few texts it
// would hold.
inline constexpr std::int32_t ShortestRunByWindows = 8;

#if defined(__x86_64__) && defined(__GNUC__)
// ReadNumbersByWindows for processors with AVX2 and the bit instructions (BMI1, BMI2, POPCNT)
// of the same generation, used where reading::HasWideWindows says so. Windows follow one
// another for as long as each ends where the next can start, behind a separator. A text at
// the block's first seven bytes, one that goes on from the last read (the rest of a text
// longer than 32 bytes), and every text that no window takes are read the exact way.
template <PlaceKept place = PlaceKept::AtReturn, typename Take>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] void
ReadNumbersByWideWindows(Frame& frame, TextFile& file, std::int32_t count, const Take& given) {
  // The caller builds its take once and hands it over by reference; the loop works on a copy
  // of its own, which no store of a take can reach.
  Take take = given;
  const std::uint8_t* next = file.buffer + file.position;
  auto left = static_cast<std::uint32_t>(count); // more than 0
  for (;;) {
    if (frame.failureCode == 0 && next - file.buffer >= 7 &&
        (next[-1] <= reading::HighestSeparator || next[0] <= reading::HighestSeparator)) {
      for (;;) {
        const std::uint8_t* const window = next;
        reading::Window found = reading::FindWideWindow(window);
        std::uint32_t texts = std::min(left, found.texts);
        next = found.dollars == 0
                   ? reading::TakeWideWindowTexts<false, place>(file, window, found, texts, take)
                   : reading::TakeWideWindowTexts<true, place>(file, window, found, texts, take);
        left -= texts;
        if (left == 0) {
          file.position = static_cast<std::uint32_t>(next - file.buffer);
          return;
        }
        // The next window starts at the first text left, the text that this one cuts, or else
        // behind its separators; the stop, or a text cut that starts the window, is for the
        // exact way.
        const auto cut = static_cast<std::uint32_t>(std::countr_zero(found.starts));
        const std::uint32_t from = cut < found.stop ? cut : found.stop;
        next = window + from;
        if (from != reading::WindowSize && (from == 0 || from != cut)) {
          break;
        }
      }
    }
    file.position = static_cast<std::uint32_t>(next - file.buffer);
    const std::int32_t value = ReadAnyNumber(frame, file);
    next = file.buffer + file.position;
    take(value, true);
    if (--left == 0) {
      return;
    }
  }
}
#endif

template <PlaceKept place, typename Take>
void ReadNumbers(Frame& frame, TextFile& file, std::int32_t count, Take take) {
  if constexpr (reading::HasWindows) {
    if (count >= ShortestRunByWindows) {
#if defined(__x86_64__) && defined(__GNUC__)
      if (reading::HasWideWindows()) {
        ReadNumbersByWideWindows<place>(frame, file, count, take);
        return;
      }
#endif
      ReadNumbersByWindows<place>(frame, file, count, take);
      return;
    }
  }
  ReadNumbersOneByOne<place>(frame, file, count, take);
}

} // namespace velk
