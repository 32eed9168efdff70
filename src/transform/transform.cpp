#include "transform/transform.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "core/log.h"
#include "core/unicode.h"
#include "llm/llm.h"
#include "settings/settings.h"
#include "transform/internal/heuristics.h"
#include "transform/internal/model_layer.h"

namespace kavel {

namespace {

constexpr std::string_view kTarget = "kavel_lib::transform";

bool file_exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// The preference, copied under the settings lock and nothing more.
std::string preferred_model_file_name() {
  if (SettingsState* state = find_settings_state()) {
    if (auto settings = state->settings.lock()) return (*settings)->llm_model_name;
  }
  return std::string(kDefaultLlmModelFileName);
}

}  // namespace

std::expected<std::string, std::string> transform_selection_with_llm(std::string_view selection,
                                                                     std::string_view instruction,
                                                                     std::string_view model_file_name) {
  if (trim(selection).empty()) return std::string(selection);
  const auto path = resolve_llm_model_path(model_file_name);
  if (!file_exists(path)) return std::unexpected("Qwen2.5 model not installed");
  if (const auto& backend = force_llama_backend(); !backend) return std::unexpected(backend.error());
  const auto model = load_llm_model(path);
  if (!model) return std::unexpected(model.error());

  auto completion =
      generate_completion(**model, selection_transform_prompt(instruction, selection), selection_transform_params());
  if (!completion) return std::unexpected(std::move(completion.error()));
  if (completion->kind == CompletionKind::TooLong) {
    log_warn(kLlmLogTarget, "Input selection is too long for LLM transformation; returning as-is");
    return std::string(selection);
  }
  if (completion->text.empty()) return std::string(selection);
  log_info(kLlmLogTarget, "Applied LLM selection transform successfully",
           {{"sel_len", fmt::format("{}", selection.size())}, {"out_len", fmt::format("{}", completion->text.size())}});
  return std::move(completion->text);
}

std::expected<std::string, TransformGap> transform_selection(std::string_view selection, std::string_view instruction) {
  if (trim(selection).empty()) return std::string(selection);
  log_info(kTarget, "Processing Voice Selection Transform",
           {{"sel_chars", fmt::format("{}", selection.size())}, {"instruction", std::string(instruction)}});

  const std::string model_file_name = preferred_model_file_name();
  const bool model_installed = file_exists(resolve_llm_model_path(model_file_name));
  if (model_installed) {
    auto rewritten = transform_selection_with_llm(selection, instruction, model_file_name);
    if (rewritten) {
      log_info(kTarget, "Local LLM selection transform completed successfully");
      return std::move(*rewritten);
    }
    log_warn(kTarget, fmt::format("Local LLM transform encountered error: {}; attempting heuristic fallback", rewritten.error()));
  }

  if (auto result = apply_transform_heuristic(selection, instruction)) {
    log_info(kTarget, "Applied deterministic heuristic transform");
    return std::move(*result);
  }
  log_info(kTarget, "No matching heuristic or local LLM available; leaving the selection unchanged");
  return std::unexpected(model_installed ? TransformGap::ModelFailed : TransformGap::NoModel);
}

}  // namespace kavel
