#pragma once
// The preferences the speech engines read, each read a fresh copy taken under the settings
// lock. The engines reach the settings record only through this reader so that they can be
// built and tested apart from it; the set-up installs the reader over `SettingsState`.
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

// Installs the reader (an empty one reads nothing, as before the settings exist).
void set_engine_settings_reader(EngineSettingsReader reader);

std::optional<EngineSettings> read_engine_settings();

}  // namespace kavel
