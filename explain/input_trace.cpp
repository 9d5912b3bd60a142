#include "explain/input_trace.h"

#include <algorithm>

namespace explain {

InputTrace::InputTrace() : ring(std::make_unique<std::uint8_t[]>(Kept)) {}

void InputTrace::Delivered(const std::uint8_t* bytes, std::size_t count) {
  const std::uint64_t after = delivered + count;
  // The bytes that leave the ring are counted into the lines first.
  if (after > Kept) {
    const std::uint64_t leaving = after - Kept;
    ScanTo(std::min(leaving, delivered));
    if (leaving > scanned) { // a delivery longer than the ring: its first bytes never stay
      Scan(bytes + (scanned - delivered), leaving - scanned);
    }
  }
  const std::uint64_t keep = std::min<std::uint64_t>(count, Kept);
  const std::uint8_t* from = bytes + (count - keep);
  for (std::uint64_t at = after - keep; at < after;) {
    const std::uint64_t slot = at % Kept;
    const std::uint64_t piece = std::min(after - at, Kept - slot);
    std::copy_n(from, piece, ring.get() + slot);
    from += piece;
    at += piece;
  }
  delivered = after;
}

TextPlace InputTrace::TextEndingAt(std::uint64_t from, std::uint64_t end) {
  // The reader skipped separators from `from` on, then took a text of at most
  // MaxNumberLength bytes: it starts at the first byte since then that is none.
  std::uint64_t start =
      std::max({from, end - std::min<std::uint64_t>(end, velk::MaxNumberLength), FirstKept()});
  while (start < end && velk::reading::IsSeparator(static_cast<std::uint8_t>(ByteAt(start)))) {
    ++start;
  }
  ScanTo(start);
  return {start, end - start, line, start - lineStart + 1};
}

int InputTrace::ByteAt(std::uint64_t offset) const {
  if (offset < FirstKept() || offset >= delivered) {
    return -1;
  }
  return ring[offset % Kept];
}

Excerpt InputTrace::Around(const TextPlace& text) const {
  const std::uint64_t from = std::max(FirstKept(), text.offset - std::min(text.offset, Context));
  const std::uint64_t to = std::min(delivered, text.offset + text.length + Context);
  Excerpt excerpt{from, {}};
  for (std::uint64_t at = from; at < to; ++at) {
    excerpt.bytes += static_cast<char>(ring[at % Kept]);
  }
  return excerpt;
}

void InputTrace::ScanTo(std::uint64_t offset) {
  offset = std::min(offset, delivered);
  while (scanned < offset) {
    const std::uint64_t slot = scanned % Kept;
    Scan(ring.get() + slot, std::min(offset - scanned, Kept - slot));
  }
}

void InputTrace::Scan(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte == '\r' || (byte == '\n' && !afterCarriageReturn)) {
      ++line;
    }
    if (byte == '\r' || byte == '\n') {
      lineStart = scanned + i + 1;
    }
    afterCarriageReturn = byte == '\r';
  }
  scanned += count;
}

} // namespace explain
