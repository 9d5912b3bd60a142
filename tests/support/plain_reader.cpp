/*
 * Turns text that arrives in blocks into 32-bit numbers. ReadNumber skips separators, gathers a
 * text through Peek and hands it to Convert. Peek asks for a block only once every delivered byte
 * is consumed, so the number of reads depends on which bytes are looked at. A nonzero failureCode
 * makes later calls return 0 without reading.
 */
#include "tests/support/plain_reader.h"

#include <algorithm>

namespace plain {

namespace {

constexpr std::size_t BlockSize = 65536; // the size the reader asks for
constexpr std::size_t MaxText = 32;

// 0x1A is no separator and not above 0x20 either, so it stops both loops of ReadNumber unconsumed,
// and later reads stop there again.
bool IsSeparator(int byte) { return byte >= 0 && byte <= 0x20 && byte != 0x1A; }

int HexValue(char c) {
  const std::string digits = "0123456789abcdef";
  const auto at = digits.find(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

} // namespace

int Reader::Peek() {
  if (consumed < delivered_) {
    return static_cast<unsigned char>(source_.bytes[consumed]);
  }
  if (atEnd_) {
    return End;
  }
  ++reads;
  if (reads == source_.failingRead) {
    failureCode = source_.failureNumber;
    return End;
  }
  const std::size_t count =
      std::min({source_.blockSize, BlockSize, source_.bytes.size() - delivered_});
  if (count == 0) {
    atEnd_ = true;
    return End;
  }
  delivered_ += count;
  return static_cast<unsigned char>(source_.bytes[consumed]);
}

std::int32_t Reader::ReadNumber() {
  if (failureCode != 0) {
    return 0;
  }
  int byte = Peek();
  while (IsSeparator(byte)) {
    ++consumed;
    byte = Peek();
  }
  std::string text;
  while (byte > 0x20) {
    text += static_cast<char>(byte);
    ++consumed;
    if (text.size() == MaxText) {
      break; // the next byte is left for the next read, unlooked at
    }
    byte = Peek();
  }
  std::int32_t value = 0;
  if (text.empty()) {
    return 0;
  }
  // A read failure inside the text cuts it short: if the part is invalid, 106 replaces the
  // failure's number; if valid, that number stands.
  if (!Convert(text, value)) {
    failureCode = 106;
    return 0;
  }
  return value;
}

bool Convert(const std::string& text, std::int32_t& value) {
  std::size_t at = 0;
  const bool negative = text[0] == '-';
  if (negative || text[0] == '+') {
    ++at;
  }
  const bool hex = at < text.size() && text[at] == '$';
  if (hex) {
    ++at;
  }
  if (at == text.size()) {
    return false;
  }
  std::string digits = text.substr(at);
  for (const char c : digits) {
    if (hex ? HexValue(c) < 0 : c < '0' || c > '9') {
      return false;
    }
  }
  // Leading zeros don't count against the digit limit, which keeps magnitude within long long. All
  // zeros leave an empty text, value 0.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > (hex ? 8U : 10U)) {
    return false;
  }
  long long magnitude = 0;
  for (const char c : digits) {
    magnitude = magnitude * (hex ? 16 : 10) + HexValue(c);
  }
  if (hex) {
    // The digits are a bit pattern, negated modulo 2^32: $FFFFFFFF gives -1, -$FFFFFFFF gives 1.
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0U - pattern : pattern);
    return true;
  }
  if (negative) {
    magnitude = -magnitude;
  }
  if (magnitude < -2147483648LL || magnitude > 2147483647LL) {
    return false;
  }
  value = static_cast<std::int32_t>(magnitude);
  return true;
}

} // namespace plain
