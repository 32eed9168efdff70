// kavel-gen-test-model: writes a made-up-weight model for tests and benchmarks.
//   kavel-gen-test-model whisper OUT [--tiny] [--multilingual] [--seed N]
//   kavel-gen-test-model llm OUT [--script TEXT] [--loop] [--half-b] [--q4km] [--seed N]
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "testmodels/whisper_model.h"
#if KAVEL_TESTMODELS_LLM
#include "testmodels/llm_model.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: kavel-gen-test-model whisper OUT [--tiny] [--multilingual] [--seed N]\n"
    "       kavel-gen-test-model llm OUT [--script TEXT] [--loop] [--half-b] [--q4km] [--seed N]\n";

int report(const std::expected<void, std::string>& written) {
  if (written) return 0;
  fmt::print(stderr, "{}\n", written.error());
  return 1;
}

int whisper(int argc, char** argv) {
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
  return report(kavel::testmodels::write_random_whisper_model(argv[2], shape, seed));
}

int llm(int argc, char** argv) {
#if KAVEL_TESTMODELS_LLM
  kavel::testmodels::LlmModelOptions options;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--script" && i + 1 < argc) {
      options.script = argv[++i];
    } else if (arg == "--loop") {
      options.loop = true;
    } else if (arg == "--half-b") {
      options.shape = kavel::testmodels::qwen25_half_b_shape();
    } else if (arg == "--q4km") {
      options.quantize_q4_k_m = true;
    } else if (arg == "--seed" && i + 1 < argc) {
      options.seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else {
      fmt::print(stderr, "unknown argument {}\n", arg);
      return 2;
    }
  }
  return report(kavel::testmodels::write_llm_test_model(argv[2], options));
#else
  (void)argc;
  (void)argv;
  std::fputs("this build has no llama.cpp: configure with KAVEL_WITH_ENGINES on\n", stderr);
  return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc >= 3 ? argv[1] : "";
  if (kind == "whisper") return whisper(argc, argv);
  if (kind == "llm") return llm(argc, argv);
  std::fputs(kUsage, stderr);
  return 2;
}
