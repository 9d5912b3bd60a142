#include "batch/names.h"

namespace batch {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char byte) {
  out += HexDigits[byte >> 4U];
  out += HexDigits[byte & 0xFU];
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The length of the valid UTF-8 sequence that starts at `at`, or 0: no overlong form, no
// surrogate, nothing above U+10FFFF.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0U;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80U) {
    return 1;
  }
  unsigned low = 0x80U; // the range of the second byte, narrower after some leads
  unsigned high = 0xBFU;
  std::size_t length = 0;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    low = lead == 0xE0U ? 0xA0U : low;
    high = lead == 0xEDU ? 0x9FU : high;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    low = lead == 0xF0U ? 0x90U : low;
    high = lead == 0xF4U ? 0x8FU : high;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(byte(i)))) {
      return 0;
    }
  }
  return length;
}

} // namespace

void AppendEscaped(std::string& out, std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20U || byte == 0x7FU) {
      out += "\\x";
      AppendHexByte(out, byte);
    } else {
      out += c;
    }
  }
}

bool AppendJsonString(std::string& out, std::string_view name) {
  bool valid = true;
  out += '"';
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    const std::size_t length = SequenceLength(name, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD"; // U+FFFD
      valid = false;
      ++at;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += name[at];
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20U) {
      out += "\\u00";
      AppendHexByte(out, byte);
    } else {
      out.append(name.substr(at, length));
    }
    at += length;
  }
  out += '"';
  return valid;
}

void AppendJsonBytes(std::string& out, std::string_view name) {
  out += '[';
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    out += std::to_string(static_cast<unsigned char>(name[i]));
  }
  out += ']';
}

std::uint64_t ShardHash(std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325U; // the FNV-1a offset basis and prime
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3U;
  }
  return hash;
}

} // namespace batch
