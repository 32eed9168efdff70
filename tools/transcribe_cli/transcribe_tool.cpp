#include "transcribe_cli/transcribe_tool.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "cleanup/cleanup.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "transcribe_cli/wav_file.h"
#include "model_paths/model_paths.h"
#include "transcribe/transcribe.h"

namespace kavel::tools {

namespace {

constexpr std::string_view kUsage = "usage: kavel-transcribe FILE.wav [--model PATH] [--raw] [--threads N]\n";

struct Options {
  std::filesystem::path wav;
  std::optional<std::filesystem::path> model;
  bool raw = false;
  std::optional<int> threads;
};

std::optional<Options> parse(std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--raw") {
      options.raw = true;
    } else if (arg == "--model" && i + 1 < args.size()) {
      options.model = std::filesystem::path(std::string(args[++i]));
    } else if (arg == "--threads" && i + 1 < args.size()) {
      int n = 0;
      const std::string_view value = args[++i];
      if (std::from_chars(value.data(), value.data() + value.size(), n).ec != std::errc() || n < 1) return std::nullopt;
      options.threads = n;
    } else if (!arg.starts_with("--") && options.wav.empty()) {
      options.wav = std::filesystem::path(std::string(arg));
    } else {
      return std::nullopt;
    }
  }
  if (options.wav.empty()) return std::nullopt;
  return options;
}

// What the cleanup engine makes of the transcript, as the worker would with default settings.
std::string cleaned(const std::string& transcript) {
  const AppSettings settings = default_settings();
  const bool dev_mode = detect_dev_mode(settings, [] { return foreground_exe_name(); });
  const CleanupOutcome outcome = cleanup_transcript(transcript, settings, dev_mode);
  switch (outcome.kind) {
    case CleanupOutcomeKind::Command: return fmt::format("[{}]", voice_command_debug_text(outcome.command));
    case CleanupOutcomeKind::DeleteThat: return "[Deleted that]";
    case CleanupOutcomeKind::Text: break;
  }
  return outcome.text;
}

}  // namespace

int run_transcribe_tool(std::span<const std::string_view> args, std::FILE* out, std::FILE* err) {
  const auto options = parse(args);
  if (!options) {
    fmt::print(err, "{}", kUsage);
    return 2;
  }
  const auto samples = read_wav_16k_mono(options->wav);
  if (!samples) {
    fmt::print(err, "{}\n", samples.error());
    return 1;
  }
  set_whisper_thread_override(options->threads);
  const auto model = options->model.value_or(resolve_model_path(kDefaultModelFileName));
  const auto text = run_local_transcription(*samples, model, std::nullopt);
  set_whisper_thread_override(std::nullopt);
  if (!text) {
    fmt::print(err, "{}\n", text.error());
    return 1;
  }
  fmt::print(out, "{}\n", options->raw ? *text : cleaned(*text));
  return 0;
}

}  // namespace kavel::tools
