#include "transcribe/internal/engine_settings.h"

#include <memory>
#include <mutex>

#include "settings/settings.h"

namespace kavel {

namespace {

std::mutex g_reader_mutex;
std::shared_ptr<const EngineSettingsReader> g_reader;  // guarded by g_reader_mutex

}  // namespace

void set_engine_settings_reader(EngineSettingsReader reader) {
  auto shared = reader ? std::make_shared<const EngineSettingsReader>(std::move(reader)) : nullptr;
  std::lock_guard lock(g_reader_mutex);
  g_reader = std::move(shared);
}

std::optional<EngineSettings> read_engine_settings() {
  std::shared_ptr<const EngineSettingsReader> reader;
  {
    std::lock_guard lock(g_reader_mutex);
    reader = g_reader;
  }
  if (reader) return (*reader)();
  const auto settings = settings_snapshot_or_none(find_settings_state());
  if (!settings) return std::nullopt;
  return engine_settings_of(*settings);
}

EngineSettings engine_settings_of(const AppSettings& settings) {
  EngineSettings view;
  view.language = settings.language;
  view.inference_engine = settings.inference_engine;
  view.gpu_acceleration = settings.gpu_acceleration;
  view.transcription_quality = settings.transcription_quality;
  view.translation_mode = settings.translation_mode;
  for (const auto& entry : settings.custom_dictionary) view.dictionary_targets.push_back(entry.to);
  view.whisper_mode = settings.whisper_mode;
  view.whisper_sensitivity = settings.whisper_sensitivity;
  return view;
}

}  // namespace kavel
