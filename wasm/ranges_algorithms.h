// The range algorithms that velk-explain uses and that the C++ library of emscripten 3.1.6
// (libc++ 13) does not have yet, over the iterator algorithms it has. Included before every
// source of velk-explain's account in the WebAssembly build.
#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std::ranges {

inline constexpr auto any_of = [](auto&& range, auto predicate) {
  return std::any_of(std::begin(range), std::end(range), std::move(predicate));
};

inline constexpr auto find_if = [](auto&& range, auto predicate) {
  return std::find_if(std::begin(range), std::end(range), std::move(predicate));
};

inline constexpr auto stable_sort = [](auto&& range, auto before) {
  std::stable_sort(std::begin(range), std::end(range), std::move(before));
  return std::end(range);
};

} // namespace std::ranges
#endif
