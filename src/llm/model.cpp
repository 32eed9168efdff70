#include <fmt/format.h>

#include <mutex>
#include <system_error>

#include "core/log.h"
#include "core/unicode.h"
#include "llm/internal/llama_binding.h"
#include "llm/internal/status.h"
#include "llm/llm.h"
#include "model_paths/model_paths.h"
#include "settings/settings.h"

namespace kavel {

PoisonableMutex<LlmModelHandle> LLM_MODEL;
PoisonableMutex<std::optional<MonoClock::time_point>> LLM_LAST_USED;

namespace {

namespace fs = std::filesystem;

bool metadata_readable(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

void touch_last_used() {
  if (auto last_used = LLM_LAST_USED.lock()) **last_used = mono_now();
}

std::optional<std::uint64_t> idle_seconds_now() {
  auto last_used = LLM_LAST_USED.lock();
  if (!last_used || !**last_used) return std::nullopt;
  return whole_seconds_since(***last_used);
}

bool model_loaded() {
  auto slot = LLM_MODEL.lock();
  return slot && **slot != nullptr;
}

// llama.cpp takes a NUL-terminated UTF-8 string.
std::expected<std::string, std::string> engine_path_text(const fs::path& path) {
  const std::string& native = path.native();
  if (!is_valid_utf8(native)) return std::unexpected(fmt::format("failed to convert path {} to str", path.string()));
  if (const auto nul = native.find('\0'); nul != std::string::npos) {
    return std::unexpected(fmt::format("null byte in string at position {}", nul));
  }
  return native;
}

// Runs under the LLM_MODEL lock with the slot empty.
std::expected<LlmModelHandle, std::string> load_into_slot(LlmModelHandle& slot, const fs::path& path) {
  if (!metadata_readable(path)) {
    return std::unexpected(fmt::format(
        "Qwen2.5 GGUF model not found at '{}'. Please download it via the Models page.", path.string()));
  }
  if (const auto& backend = force_llama_backend(); !backend) return std::unexpected(backend.error());
  log_info(kLlmLogTarget, "Lazy-loading Qwen2.5 LLM for smart cleanup into RAM", {{"path", path.string()}});
  const auto text = engine_path_text(path);
  if (!text) return std::unexpected(fmt::format("Failed to load Qwen2.5 GGUF model: {}", text.error()));
  llama_model* handle = llama_binding_load(*text);
  if (handle == nullptr) return std::unexpected("Failed to load Qwen2.5 GGUF model: null result from llama cpp");
  slot = std::make_shared<LlmModel>(handle);
  touch_last_used();
  log_info(kLlmLogTarget, "Qwen2.5 LLM successfully loaded into memory");
  return slot;
}

}  // namespace

LlmModel::~LlmModel() {
  if (model != nullptr) llama_binding_free(model);
}

fs::path resolve_llm_model_path(std::string_view name) {
  // Joining an unchecked name would let "../x" or "/x" reach any file.
  const fs::path file_name(is_valid_model_name(name) ? name : kDefaultLlmModelFileName);
  const auto candidates = model_file_candidates(file_name);
  for (const auto& candidate : candidates) {
    if (metadata_readable(candidate)) return candidate;
  }
  return candidates.front();
}

const std::expected<void, std::string>& force_llama_backend() {
  static const std::expected<void, std::string> backend = llama_binding_backend_init();
  return backend;
}

std::expected<LlmModelHandle, std::string> load_llm_model(const fs::path& path) {
  auto slot = LLM_MODEL.lock();
  if (!slot) return std::unexpected(fmt::format("Failed to lock LLM_MODEL: {}", slot.error().what()));
  if (**slot) {
    touch_last_used();
    return **slot;
  }
  return load_into_slot(**slot, path);
}

LlmStatus get_llm_status(std::optional<std::string_view> model_name) {
  LlmStatus status;
  status.model_filename = std::string(model_name.value_or(kDefaultLlmModelFileName));
  status.model_found = is_valid_model_name(status.model_filename) &&
                       metadata_readable(resolve_llm_model_path(status.model_filename));
  status.is_loaded = model_loaded();
  status.idle_seconds = idle_seconds_now();
  return status;
}

nlohmann::ordered_json llm_status_json(const LlmStatus& status) {
  nlohmann::ordered_json json;
  json["is_loaded"] = status.is_loaded;
  json["model_filename"] = status.model_filename;
  json["model_found"] = status.model_found;
  json["idle_seconds"] = status.idle_seconds ? nlohmann::ordered_json(*status.idle_seconds)
                                             : nlohmann::ordered_json(nullptr);
  return json;
}

}  // namespace kavel
