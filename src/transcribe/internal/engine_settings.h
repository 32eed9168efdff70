#pragma once
// The preferences the speech engines read, each read a fresh copy taken under the settings
// lock of `SettingsState`. Tests may install a reader of their own in its place.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavel {

struct EngineSettings {
  std::string language = "auto";
  std::string inference_engine = "whisper_cpp";
  bool gpu_acceleration = false;
  std::string transcription_quality = "balanced";
  bool translation_mode = false;
  std::vector<std::string> dictionary_targets;  // the `to` text of each custom dictionary entry
  bool whisper_mode = true;
  float whisper_sensitivity = 1.5f;
};

// Gives a copy of the current preferences, or none when the settings state is not registered
// or its lock is poisoned.
using EngineSettingsReader = std::function<std::optional<EngineSettings>()>;

// Replaces the reader of SettingsState; an empty reader restores it.
void set_engine_settings_reader(EngineSettingsReader reader);

std::optional<EngineSettings> read_engine_settings();

struct AppSettings;
EngineSettings engine_settings_of(const AppSettings& settings);

}  // namespace kavel
