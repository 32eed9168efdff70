#pragma once
// The dictation history: the most recent finished dictations in history.json (newest first, at
// most 50 written), beside settings.json. Every change reads the file and rewrites it whole,
// under one process-wide lock that is held across each read-change-write, so concurrent changes
// never lose one another. Reads share the entries last parsed while the file keeps its stamp
// (inode, size, modification and change times): a change by Kavel or by anyone else is seen by
// the next read.
// Log events use the target "kavel_lib::history".
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_reader.h"
#include "core/command.h"

namespace kavel {

struct SettingsState;  // settings/settings.h

struct HistoryEntry {
  std::string id;              // "hist-" and the creation time in Unix milliseconds
  std::string text;            // trimmed
  std::uint64_t timestamp = 0;  // creation time, Unix milliseconds (UTC)
  std::string formatted_time;  // "09:05 UTC"
  std::uint64_t duration_ms = 0;
  std::string model_name;
  std::optional<std::uint32_t> wpm;
  std::optional<std::uint64_t> word_count;
  bool operator==(const HistoryEntry&) const = default;
};

inline constexpr std::size_t kHistoryLimit = 50;

// The application configuration folder joined with "history.json"; the folder is created when
// missing (a failure shows later, when the file is written).
std::expected<std::filesystem::path, std::string> history_path();

// The stored entries in file order, uncapped. Never fails: no folder, no file, an unreadable
// or malformed file all give an empty list. Nothing is logged.
std::vector<HistoryEntry> load_history();
// The same, shared rather than copied: readers that only look (the MCP tools) take this.
std::shared_ptr<const std::vector<HistoryEntry>> load_shared_history();

// Writes the first 50 entries. An existing file that cannot be read is first moved aside
// (history.unreadable-<ms>.json). Errors: the text of history_path, "Failed to create history
// file: {e}", "Failed to write history file: {e}".
std::expected<void, std::string> save_history(std::span<const HistoryEntry> entries);

// Adds a finished dictation at the front, keeping 50. Does nothing for a text that is blank
// after trimming, and logs and skips when history_enabled is off (a missing state or a poisoned
// lock counts as on). The id moves on to the next millisecond not used by a stored entry.
// Failures are logged, never returned.
void record_history_entry(SettingsState* settings, std::string_view text, std::uint64_t duration_ms,
                          std::string_view model_name, std::optional<std::uint32_t> wpm, std::uint64_t word_count);

// "HH:MM UTC" of a Unix time in milliseconds.
std::string format_history_time(std::uint64_t unix_millis);

nlohmann::ordered_json history_entry_json(const HistoryEntry& entry);
nlohmann::ordered_json history_json(std::span<const HistoryEntry> entries);
// An entry as an object (unknown keys skipped, wpm and word_count optional or null) or as an
// array of the values in field order.
JsonResult<HistoryEntry> read_history_entry(JsonReader& reader);
JsonResult<std::vector<HistoryEntry>> parse_history(std::string_view text);

// IPC commands (shape: core/command.h).
CommandResult cmd_get_history(const IpcArgs& args);           // -> array of entries
CommandResult cmd_clear_history(const IpcArgs& args);         // -> null
std::span<const CommandSpec> history_commands();

}  // namespace kavel
