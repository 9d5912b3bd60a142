#pragma once

#include <cstdint>

namespace velk {

// Whether ReadNumbers (reader/read_numbers.h) brings the file's place up to date before it
// hands on each value, for a caller that looks at it, or only when it returns.
enum class PlaceKept : std::uint8_t { AtReturn, ForEachNumber };

} // namespace velk
