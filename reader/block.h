#pragma once

#include <cassert>
#include <cstdint>

// The block: the bytes of an input file that one read delivers, as every way of reading
// numbers sees them. Its layout alone, so that the text files can own one without the
// reader's code.
namespace velk {

// An input file is read in blocks of ReadBlockSize bytes.
inline constexpr std::uint32_t ReadBlockSize = 65536;
// Bytes from the sentinel on that a read of the block may look at: the sentinel, then room
// for the widest load of a kernel, a window of 64 bytes that starts at the sentinel.
inline constexpr std::uint32_t ReadPadding = 64;

namespace reading {

// A text ends at the first byte up to HighestSeparator. EndOfText is no separator: where a
// number would start, it ends the input, and it is never consumed.
inline constexpr std::uint8_t HighestSeparator = 0x20;
inline constexpr std::uint8_t EndOfText = 0x1A;

// Stands right behind the bytes of a block. It is no separator and ends a text, so every
// loop over separators or a text's bytes stops at it, and it sends the read to the exact
// way, which tells it from a real 0x1A by its place.
inline constexpr std::uint8_t Sentinel = EndOfText;

// Bytes before the first byte of a block that a kernel may read: none. The bytes before a
// block are not part of it; in a text file they are the file's own fields.
inline constexpr std::uint32_t ReadableBefore = 0;

// The buffer that a block is read into, the padding behind it included.
struct Block {
  alignas(64) std::uint8_t bytes[ReadBlockSize + ReadPadding];
};

// The text of a block as a kernel reads it. The contract of every reader of numbers:
// - the text is the bytes from first up to sentinel, and *sentinel is Sentinel;
// - the bytes from sentinel to sentinel + ReadPadding - 1 may be read, and may be anything
//   but the sentinel itself: what they hold must change no value;
// - no byte before first - ReadableBefore is read.
// Made by SealText alone.
struct BlockText {
  const std::uint8_t* first;
  const std::uint8_t* sentinel;
};

// Whether the size bytes from at lie where the contract lets a kernel read.
inline bool MayRead(const BlockText& text, const std::uint8_t* at, std::uint32_t size) {
  return at >= text.first - ReadableBefore && at + size <= text.sentinel + ReadPadding;
}

// The text of the fill bytes from first, once the sentinel stands behind them; ReadPadding
// bytes from first + fill on must belong to the same buffer.
inline BlockText SealText(std::uint8_t* first, std::uint32_t fill) {
  assert(fill <= ReadBlockSize);
  first[fill] = Sentinel;
  return {first, first + fill};
}

// The text of a block already sealed with fill bytes.
inline BlockText TextOf(const Block& block, std::uint32_t fill) {
  assert(fill <= ReadBlockSize && block.bytes[fill] == Sentinel);
  return {block.bytes, block.bytes + fill};
}

} // namespace reading
} // namespace velk
