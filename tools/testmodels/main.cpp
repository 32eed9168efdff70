// kavel-gen-test-model: writes a random-weight model for tests and benchmarks.
//   kavel-gen-test-model whisper OUT [--tiny] [--multilingual] [--seed N]
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "testmodels/whisper_model.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::string_view(argv[1]) != "whisper") {
    std::fputs("usage: kavel-gen-test-model whisper OUT [--tiny] [--multilingual] [--seed N]\n", stderr);
    return 2;
  }
  auto shape = kavel::testmodels::micro_whisper_shape();
  std::uint32_t seed = 1;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--tiny") {
      const bool multilingual = shape.multilingual;
      shape = kavel::testmodels::tiny_whisper_shape();
      shape.multilingual = multilingual;
    } else if (arg == "--multilingual") {
      shape.multilingual = true;
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else {
      fmt::print(stderr, "unknown argument {}\n", arg);
      return 2;
    }
  }
  if (auto written = kavel::testmodels::write_random_whisper_model(argv[2], shape, seed); !written) {
    fmt::print(stderr, "{}\n", written.error());
    return 1;
  }
  return 0;
}
