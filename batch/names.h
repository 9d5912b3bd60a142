#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How velk-batch writes a folder's name: escaped for a line of text, as JSON, and the shard
// the name belongs to.
namespace batch {

// The name with every control byte (0x00 to 0x1F, 0x7F) and the backslash escaped: \t, \n,
// \r and \\, the others as \xHH. Every other byte is kept, so the name reads back byte for
// byte, and a line holds no tab or line end but its own.
void AppendEscaped(std::string& out, std::string_view name);

// The name as the text of a JSON string, quotes included: strict UTF-8, each byte that is
// not part of a valid UTF-8 sequence written as U+FFFD. Returns false when it wrote such a
// replacement, so that the caller adds the name's bytes beside it.
bool AppendJsonString(std::string& out, std::string_view name);

// The name's bytes as a JSON array of numbers 0 to 255.
void AppendJsonBytes(std::string& out, std::string_view name);

// The 64-bit FNV-1a hash of the name's bytes: the shard of a name is ShardHash % N + 1.
std::uint64_t ShardHash(std::string_view name);

} // namespace batch
