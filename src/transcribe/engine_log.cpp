#include "transcribe/transcribe.h"

#include <ggml.h>
#include <llama.h>
#include <whisper.h>

#include "core/log.h"

namespace kavel {

namespace {

constexpr const char* kWhisperTarget = "kavel_lib::whisper";
constexpr const char* kLlamaTarget = "kavel_lib::llama";
constexpr const char* kGgmlTarget = "kavel_lib::ggml";

void route(ggml_log_level level, const char* text, void* target) {
  if (text == nullptr) return;
  LogLevel mapped = LogLevel::Debug;  // also the continuation of a line, which keeps its first level
  switch (level) {
    case GGML_LOG_LEVEL_ERROR: mapped = LogLevel::Error; break;
    case GGML_LOG_LEVEL_WARN: mapped = LogLevel::Warn; break;
    case GGML_LOG_LEVEL_INFO: mapped = LogLevel::Info; break;
    default: break;
  }
  log_engine_text(mapped, static_cast<const char*>(target), text);
}

}  // namespace

void install_engine_log_routing() {
  // Each engine also points ggml at its own callback, so ggml's is set last.
  whisper_log_set(route, const_cast<char*>(kWhisperTarget));
  llama_log_set(route, const_cast<char*>(kLlamaTarget));
  ggml_log_set(route, const_cast<char*>(kGgmlTarget));
}

}  // namespace kavel
