#include "tests/support/random_network.h"

namespace support {

std::vector<long long> RandomNetwork(std::mt19937& random, bool large) {
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto someCapacity = [&]() -> long long {
    switch (uniform(0, 9)) {
    case 0:
      return uniform(-3, 0);
    case 1:
      return 30000;
    case 2:
      return uniform(30001, 40000); // past 32767: stored negative
    default:
      return uniform(1, 12);
    }
  };
  const int most = large ? 67 : 4;
  const int n = uniform(0, most);
  const int m = uniform(0, most);
  const int k = uniform(0, most);
  const int sink = n + m + k + 2;
  std::vector<long long> numbers{n, m, k};
  for (int v = 0; v < m; ++v) {
    numbers.push_back(someCapacity());
  }
  const int density = uniform(0, large ? 12 : 4);
  for (int v = 0; v < n + m; ++v) {
    const int count = uniform(-1, density);
    numbers.push_back(count);
    for (int arc = 0; arc < count; ++arc) {
      const int kind = uniform(0, 19);
      numbers.push_back(kind == 0 ? 0 : kind == 1 ? uniform(sink, 202) : uniform(1, sink - 1));
    }
  }
  return numbers;
}

} // namespace support
