#include "tests/support/random_network.h"

#include <algorithm>

namespace support {

namespace {

class Draw {
public:
  explicit Draw(std::mt19937& random) : random_(random) {}
  int operator()(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }

private:
  std::mt19937& random_;
};

std::vector<long long> SmallOrLarge(Draw& uniform, bool large) {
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

std::vector<long long> DeadComponents(Draw& uniform) {
  const int n = uniform(1, 3);
  const int m = uniform(10, 120);
  const int k = uniform(1, 3);
  const int firstMiddle = n + 1;
  const int lastMiddle = n + m;
  auto isRoute = [&](int node) { return (node - firstMiddle) % 4 == 0; };
  std::vector<long long> numbers{n, m, k};
  for (int node = firstMiddle; node <= lastMiddle; ++node) {
    const int kind = uniform(0, 9);
    numbers.push_back(isRoute(node) ? uniform(1, 20)
                      : kind == 0   ? 0
                      : kind == 1   ? 30000
                      : kind <= 3   ? uniform(2, 5)
                                    : 1);
  }
  for (int node = 1; node <= n; ++node) {
    const int count = uniform(1, 8);
    numbers.push_back(count);
    for (int arc = 0; arc < count; ++arc) {
      numbers.push_back(uniform(firstMiddle, lastMiddle));
    }
  }
  for (int node = firstMiddle; node <= lastMiddle; ++node) {
    std::vector<long long> nodes;
    if (isRoute(node)) {
      nodes.push_back(uniform(lastMiddle + 1, lastMiddle + k));
    }
    for (int arc = uniform(0, 2); arc > 0; --arc) {
      const int kind = uniform(0, 9);
      nodes.push_back(kind == 0   ? 0
                      : kind == 1 ? uniform(1, n)
                      : kind == 2 ? uniform(firstMiddle, lastMiddle)
                                  : std::clamp(node + uniform(-3, 3), firstMiddle, lastMiddle));
    }
    numbers.push_back(static_cast<long long>(nodes.size()));
    numbers.insert(numbers.end(), nodes.begin(), nodes.end());
  }
  return numbers;
}

std::vector<long long> Tangled(Draw& uniform) {
  const int n = uniform(1, 8);
  const int m = uniform(5, 40);
  const int k = uniform(1, 8);
  const int sinkNode = n + m + k + 1;
  std::vector<long long> numbers{n, m, k};
  for (int v = 0; v < m; ++v) {
    numbers.push_back(uniform(0, 7) == 0 ? 30000 : uniform(1, 6));
  }
  for (int v = 0; v < n + m; ++v) {
    const int count = uniform(0, 5);
    numbers.push_back(count);
    for (int arc = 0; arc < count; ++arc) {
      numbers.push_back(uniform(0, 4) == 0 ? uniform(0, n) : uniform(0, sinkNode));
    }
  }
  return numbers;
}

std::vector<long long> Full(Draw& uniform, Shape shape) {
  const int n = uniform(1, 60);
  const int k = uniform(1, 60);
  const int m = 201 - n - k;
  const int sinkNode = 202;
  std::vector<long long> numbers{n, m, k};
  // The weights, out of 100, of capacities of 1, of 2 to 20 and of 21 to 2000; 30000 or
  // 0 or less take the rest.
  const int unit = uniform(0, 60);
  const int small = unit + uniform(0, 100 - unit);
  const int large = small + uniform(0, 100 - small);
  for (int v = 0; v < m; ++v) {
    const int draw = uniform(0, 99);
    numbers.push_back(draw < unit     ? 1
                      : draw < small  ? uniform(2, 20)
                      : draw < large  ? uniform(21, 2000)
                      : draw % 8 != 0 ? 30000
                                      : uniform(-2, 0));
  }
  for (int node = 1; node <= n + m; ++node) {
    int count = 0;
    switch (shape) {
    case Shape::FullSparse:
      count = uniform(0, 3);
      break;
    case Shape::FullDense:
      count = uniform(10, 60);
      break;
    case Shape::FullDeep:
      count = uniform(1, 3);
      break;
    default:
      count = uniform(0, 3) == 0 ? uniform(0, 40) : uniform(0, 4);
      break;
    }
    numbers.push_back(count);
    for (int arc = 0; arc < count; ++arc) {
      const int kind = uniform(0, 39);
      numbers.push_back(kind == 0                  ? 0
                        : kind == 1                ? sinkNode
                        : shape == Shape::FullDeep ? std::clamp(node + uniform(-4, 6), 1, sinkNode)
                                                   : uniform(1, sinkNode - 1));
    }
  }
  return numbers;
}

} // namespace

std::vector<long long> RandomNetwork(std::mt19937& random, Shape shape) {
  Draw uniform(random);
  switch (shape) {
  case Shape::Small:
    return SmallOrLarge(uniform, false);
  case Shape::Large:
    return SmallOrLarge(uniform, true);
  case Shape::DeadComponents:
    return DeadComponents(uniform);
  case Shape::Tangled:
    return Tangled(uniform);
  case Shape::FullSparse:
  case Shape::FullDense:
  case Shape::FullMixed:
  case Shape::FullDeep:
    return Full(uniform, shape);
  }
  return {};
}

} // namespace support
