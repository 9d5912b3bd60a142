#pragma once

#include <cstddef>
#include <random>
#include <string>

// Random texts for the readers' tests: every form of number text, every separator, 0x1A,
// texts at the borders of the common case and of the rules.
namespace plain {

// Texts at every border of the reader's common case and of the rules.
std::string RandomText(std::mt19937& random);
// Runs of the texts a window takes and of those at its borders: short decimal and $
// hexadecimal ones, with now and then one that it leaves to the exact path.
std::string DenseText(std::mt19937& random, std::size_t numbers);
// Runs of long texts with no separator between them, which the rules read 32 bytes at a
// time, separators between the runs; bytes long at least.
std::string LongRuns(std::mt19937& random, std::size_t bytes);

} // namespace plain
