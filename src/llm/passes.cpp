#include "llm/llm.h"

#include <fmt/format.h>

#include <filesystem>
#include <functional>

#include "core/log.h"
#include "core/unicode.h"
#include "llm/internal/generation.h"

namespace kavel {

namespace {

// What differs between the two passes: their prompt, parameters and log texts.
struct PassSpec {
  Prompt prompt;
  GenerationParams params;
  std::string_view not_installed;
  std::string_view too_long;
};

std::expected<std::string, std::string> run_pass(std::string_view text, std::string_view model_file_name,
                                                 const PassSpec& spec,
                                                 const std::function<void(const std::string&)>& log_success) {
  const auto path = resolve_llm_model_path(model_file_name);
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    log_warn(kLlmLogTarget, spec.not_installed, {{"path", path.string()}});
    return std::string(text);
  }
  if (const auto& backend = force_llama_backend(); !backend) {
    log_warn(kLlmLogTarget, fmt::format("Failed to initialize llama backend: {}; falling back to raw text", backend.error()));
    return std::string(text);
  }
  const auto model = load_llm_model(path);
  if (!model) {
    log_warn(kLlmLogTarget, fmt::format("Failed to load LLM model: {}; falling back to raw text", model.error()));
    return std::string(text);
  }
  auto completion = generate_completion(**model, spec.prompt, spec.params);
  if (!completion) return std::unexpected(std::move(completion.error()));
  if (completion->kind == CompletionKind::TooLong) {
    log_warn(kLlmLogTarget, spec.too_long);
    return std::string(text);
  }
  if (completion->text.empty()) return std::string(text);
  log_success(completion->text);
  return std::move(completion->text);
}

}  // namespace

std::expected<std::string, std::string> run_smart_cleanup(std::string_view text, std::string_view tone,
                                                          std::string_view model_file_name) {
  if (trim(text).empty()) return std::string(text);
  return run_pass(
      text, model_file_name,
      PassSpec{smart_cleanup_prompt(tone_description(tone), text), smart_cleanup_params(),
               "Smart cleanup enabled, but Qwen2.5 model is not installed. Skipping LLM cleanup.",
               "Input transcript is too long or empty for smart cleanup; returning as-is"},
      [&](const std::string& cleaned) {
        log_info(kLlmLogTarget, "Applied LLM smart cleanup successfully",
                 {{"raw_len", fmt::format("{}", text.size())},
                  {"cleaned_len", fmt::format("{}", cleaned.size())},
                  {"tone", std::string(tone)}});
      });
}

std::expected<std::string, std::string> run_profile_cleanup(std::string_view text, std::string_view instructions,
                                                            std::string_view model_file_name) {
  if (trim(text).empty()) return std::string(text);
  return run_pass(
      text, model_file_name,
      PassSpec{profile_cleanup_prompt(instructions, text), profile_cleanup_params(),
               "Cleanup profile is active, but Qwen2.5 model is not installed. Skipping LLM transformation.",
               "Input transcript is too long or empty for profile cleanup; returning as-is"},
      [&](const std::string& cleaned) {
        log_info(kLlmLogTarget, "Applied cleanup profile LLM formatting successfully",
                 {{"raw_len", fmt::format("{}", text.size())}, {"cleaned_len", fmt::format("{}", cleaned.size())}});
      });
}

}  // namespace kavel
