#pragma once
// settings.json on disk: where it lies, how a record is saved, and the start-up load.
// Log events use the target "kavel_lib::settings".
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "settings/internal/app_settings.h"
#include "settings/internal/state.h"

namespace kavel {

// The application configuration folder joined with "settings.json"; the folder is created with
// its parents when missing. Errors: "Failed to resolve app config directory: {e}",
// "Failed to create app config directory: {e}".
std::expected<std::filesystem::path, std::string> settings_path();

// Writes the snapshot to settings.json in the pretty layout, whole, through a temporary file and
// a rename. Saves are serialised, and a snapshot older than one already written is not written
// again (the file already holds its changes). Error: "Failed to write settings to {path}: {e}"
// or the text of settings_path. On success logs INFO "Successfully saved settings to disk".
std::expected<void, std::string> save_settings(const SettingsSnapshot& snapshot);
// A record that did not come from the state (the set-up hook's first saves) counts as newest.
std::expected<void, std::string> save_settings(const AppSettings& settings);

// The settings changes of the transcription worker's voice commands (pause, resume, switch
// language): change, save and emit "settings-updated" all while holding the lock, so the file and
// the front end follow the changes in the order they were made. A missing state or a poisoned
// lock changes nothing; failures of the save and of the emit are ignored.
void change_settings_and_notify(SettingsState* state, const std::function<void(AppSettings&)>& change);

// The start-up load: the record in settings.json, or the defaults. Never fails. A missing file
// is created with the defaults; a file that exists but cannot be read or parsed is moved aside
// (settings.unreadable-<ms>.json) before anything can overwrite it, and the defaults are used.
AppSettings load_settings();

}  // namespace kavel
