#include "tests/support/random_texts.h"

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace plain {

using namespace std::string_literals;

namespace {

// A number from 0 to n - 1.
std::size_t Pick(std::mt19937& random, std::size_t n) {
  return static_cast<std::size_t>(random() % n);
}

// n random decimal digits.
std::string Digits(std::mt19937& random, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += static_cast<char>('0' + Pick(random, 10));
  }
  return text;
}

} // namespace

// Texts at every border of the reader's common case and of the rules.
std::string RandomText(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return Pick(random, n); };
  const auto digits = [&](std::size_t n) { return Digits(random, n); };
  static const std::vector<std::string> fixed = {"2147483647",
                                                 "2147483648",
                                                 "-2147483648",
                                                 "-2147483649",
                                                 "4294967295",
                                                 "$FFFFFFFF",
                                                 "$100000000",
                                                 "$1g",
                                                 "$G",
                                                 "$fG0",
                                                 "$@",
                                                 "$`",
                                                 "$/",
                                                 "$:",
                                                 "$f\x80",
                                                 "$\xC1",
                                                 "-$80000000",
                                                 "$000000000abcdef0",
                                                 "+",
                                                 "-",
                                                 "$",
                                                 "-$",
                                                 "+-5",
                                                 "--5",
                                                 "12abc",
                                                 "5$",
                                                 "0x10",
                                                 "1e3",
                                                 "3.0",
                                                 "\x7F",
                                                 "\x80"
                                                 "1",
                                                 "1\xFF",
                                                 "9/",
                                                 "0:",
                                                 "\xEF\xBB\xBF"
                                                 "7"};
  static const std::string separators = {' ',    '\t',   '\r',   '\n', '\0', '\x01',
                                         '\x1F', '\x19', '\x1B', ' ',  ' '};
  std::string text;
  const std::size_t numbers = 1 + pick(40);
  for (std::size_t n = 0; n < numbers; ++n) {
    const std::size_t gap = pick(8) == 0 ? pick(5) : 1;
    for (std::size_t i = 0; i < (n == 0 ? pick(3) : std::max<std::size_t>(gap, 1)); ++i) {
      text += separators[pick(separators.size())];
    }
    switch (pick(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
      text += digits(1 + pick(8)); // the common case
      break;
    case 4:
      text += digits(9 + pick(4));
      break;
    case 5:
      text += std::string(pick(40), '0') + digits(1 + pick(3)); // 32 characters and beyond
      break;
    case 6:
      text += (pick(2) == 0 ? "-" : "+") + digits(1 + pick(10));
      break;
    case 7: {
      static const char hex[] = "0123456789abcdefABCDEF";
      text += pick(2) == 0 ? "$" : "-$";
      for (std::size_t i = 1 + pick(10); i > 0; --i) {
        text += hex[pick(sizeof hex - 1)];
      }
      if (pick(3) == 0) {
        text += static_cast<char>(0x21 + pick(0xDF)); // a digit run cut
      }
      break;
    }
    case 8:
      text += fixed[pick(fixed.size())];
      break;
    case 9:
      text += digits(1 + pick(8)) + static_cast<char>(0x21 + pick(0xDF)); // a digit run cut
      break;
    case 10:
      text += std::string(1 + pick(33), '1' + static_cast<char>(pick(9)));
      break;
    default:
      if (pick(6) == 0) {
        text += '\x1A'; // ends the input for good
      }
      text += digits(1 + pick(8));
    }
  }
  if (pick(3) == 0) {
    text += ' ';
  }
  return text;
}

// Runs of the texts a window takes and of those at its borders: short decimal and $
// hexadecimal ones, with now and then one that it leaves to the exact path.
std::string DenseText(std::mt19937& random, std::size_t numbers) {
  const auto pick = [&](std::size_t n) { return Pick(random, n); };
  static const char hex[] = "0123456789abcdefABCDEF";
  static const std::vector<std::string> odd = {
      "-5", "+7",  "$",    "-$1f",      "12a",       "$1$",       "1$",
      "$g", "0x1", "\x80", "123456789", "$12345678", "$0000000f", "\x1A"};
  static const std::string separators = {' ', ' ', ' ', '\t', '\n', '\r', '\0', '\x1F'};
  std::string text;
  for (std::size_t n = 0; n < numbers; ++n) {
    for (std::size_t i = 1 + (pick(6) == 0 ? pick(3) : 0); i > 0; --i) {
      text += separators[pick(separators.size())];
    }
    const std::size_t form = pick(40);
    if (form < 28) {
      for (std::size_t i = 1 + pick(8); i > 0; --i) {
        text += static_cast<char>('0' + pick(10));
      }
    } else if (form < 38) {
      text += '$';
      for (std::size_t i = 1 + pick(7); i > 0; --i) {
        text += hex[pick(sizeof hex - 1)];
      }
    } else {
      const std::string& chosen = odd[pick(odd.size())];
      if (chosen != "\x1A" || pick(4) == 0) {
        text += chosen;
      }
    }
  }
  return text;
}

// Runs of long texts with no separator between them, which the rules read 32 bytes at a
// time: pieces of 32 digits led by zeros, whose values fit, and now and then one that does
// not fit, a $ piece, a signed one, or a run whose last piece is short; separators between
// the runs.
std::string LongRuns(std::mt19937& random, std::size_t bytes) {
  const auto pick = [&](std::size_t n) { return Pick(random, n); };
  const auto digits = [&](std::size_t n) { return Digits(random, n); };
  std::string text;
  while (text.size() < bytes) {
    for (std::size_t piece = 1 + pick(300); piece > 0; --piece) {
      switch (pick(40)) {
      case 0:
        text += digits(32); // too large, all but always
        break;
      case 1:
        text += "$" + std::string(23, '0') + "89abcDEF";
        break;
      case 2:
        text += "-" + std::string(21, '0') + "2147483648";
        break;
      default:
        const std::string value = digits(1 + pick(9));
        text += std::string(32 - value.size(), '0') + value;
      }
    }
    text += std::string(pick(40), '7'); // a short last piece, or none
    text += pick(2) == 0 ? " " : "\r\n";
  }
  return text;
}

} // namespace plain
