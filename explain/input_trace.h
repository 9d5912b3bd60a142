#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "explain/core.h"

// What velk-explain keeps of the input while the core reads it: how many bytes came, the
// line and column of each place asked for, and the last bytes delivered, enough to find the
// text of the number just read and the bytes around it. Its memory is fixed, whatever the
// size of the input: a line can be endless (0x00 is a separator, not a line end), and
// /dev/zero is read until the user's interrupt.
namespace explain {

// Where a text of the input stands.
struct TextPlace {
  std::uint64_t offset = 0; // of its first byte
  std::uint64_t length = 0;
  std::uint64_t line = 1;   // from 1; a line ends at LF, CR LF or CR
  std::uint64_t column = 1; // from 1, in bytes
};

// Bytes of the input around a place, as far as they had been read and were still kept.
struct Excerpt {
  std::uint64_t offset = 0; // of bytes[0]
  std::string bytes;
};

class InputTrace {
public:
  // Bytes kept on either side of a text, to show it in its line.
  static constexpr std::uint64_t Context = 120;

  InputTrace();

  // The next count bytes of the input, as a read delivered them.
  void Delivered(const std::uint8_t* bytes, std::size_t count);
  std::uint64_t BytesRead() const { return delivered; }

  // The number text that ends at end, the separators from `from` on skipped; a text of
  // length 0 where none was left. Texts are asked for in the order of the input, each ending
  // within the last delivery or right behind it, as the reader's place always does.
  TextPlace TextEndingAt(std::uint64_t from, std::uint64_t end);
  // The byte at offset while it is kept; -1 for one not delivered yet or no longer kept.
  int ByteAt(std::uint64_t offset) const;
  // The kept bytes from Context before the text to Context behind it.
  Excerpt Around(const TextPlace& text) const;

private:
  // The last reader's block, the longest text before it and the context on either side.
  static constexpr std::uint64_t Kept = velk::ReadBlockSize + velk::MaxNumberLength + 2 * Context;

  std::uint64_t FirstKept() const { return delivered > Kept ? delivered - Kept : 0; }
  // Counts the line ends of the kept bytes up to offset.
  void ScanTo(std::uint64_t offset);
  // Counts the line ends of the bytes that stand at scanned, scanned + 1, ...
  void Scan(const std::uint8_t* bytes, std::size_t count);

  std::unique_ptr<std::uint8_t[]> ring; // the byte at offset o is ring[o % Kept]
  std::uint64_t delivered = 0;
  // The lines up to scanned: the line that holds it, where that line starts, and whether a
  // CR stood right before it (an LF behind a CR ends no further line).
  std::uint64_t scanned = 0;
  std::uint64_t line = 1;
  std::uint64_t lineStart = 0;
  bool afterCarriageReturn = false;
};

} // namespace explain
