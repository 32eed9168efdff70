#pragma once
// The preferences the speech engines read, each read a fresh copy taken under the settings
// lock of `SettingsState`. Tests may install a reader of their own in its place.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "transcribe/transcribe.h"

namespace kavel {

// Gives a copy of the current preferences, or none when the settings state is not registered
// or its lock is poisoned.
using EngineSettingsReader = std::function<std::optional<EngineSettings>()>;

// Replaces the reader of SettingsState; an empty reader restores it.
void set_engine_settings_reader(EngineSettingsReader reader);

struct AppSettings;
EngineSettings engine_settings_of(const AppSettings& settings);

}  // namespace kavel
