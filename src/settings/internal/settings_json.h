#pragma once
// The text form of AppSettings and its nested records.
//
// Writers: all 68 keys, always, in field order; optional texts of AppSettings as null when
// absent; the optional members of AppProfile and the hotkey of CleanupProfile left out when
// absent. A float that is not finite (a hand-edited number beyond the 32-bit range reads as an
// infinity) is written as the field's default, so the file stays readable.
//
// Readers (strict, on core/json_reader.h): the object form and the array form of each record,
// keys matched exactly, unknown keys skipped, duplicate keys refused, the required keys
// hotkey, mode, model_name and is_paused, every other missing key at its default.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_reader.h"
#include "settings/settings.h"

namespace kavel {

nlohmann::ordered_json settings_json_value(const AppSettings& settings);
nlohmann::ordered_json dictionary_entry_json(const DictionaryEntry& entry);
nlohmann::ordered_json snippet_entry_json(const SnippetEntry& entry);

// The compact text: the get_settings reply and the "settings-updated" payload.
std::string settings_to_json(const AppSettings& settings);
// The pretty text of settings.json (two-space indentation, no final newline).
std::string settings_to_pretty_json(const AppSettings& settings);

JsonResult<DictationMode> read_dictation_mode(JsonReader& reader);
JsonResult<InjectionMethod> read_injection_method(JsonReader& reader);
JsonResult<DictionaryEntry> read_dictionary_entry(JsonReader& reader);
JsonResult<SnippetEntry> read_snippet_entry(JsonReader& reader);
// read_app_profile and read_cleanup_profile: settings/settings.h.
JsonResult<AppSettings> read_settings(JsonReader& reader);

// The whole text of a settings file, or the first error with " at line L column C".
JsonResult<AppSettings> parse_settings(std::string_view text);

}  // namespace kavel
