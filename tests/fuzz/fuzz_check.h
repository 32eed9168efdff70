#pragma once
// Invariant checks inside fuzz targets. A broken invariant aborts, which both libFuzzer and the
// corpus replay in ctest report as a failure, with the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kavel::fuzz {

inline void check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace kavel::fuzz
