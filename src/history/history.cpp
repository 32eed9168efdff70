#include "history/history.h"

#include <vector>
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/json_record.h"
#include "core/log.h"
#include "core/unicode.h"
#include "platform/paths.h"
#include "os/files.h"
#include "settings/settings.h"

namespace kavel {
namespace fs = std::filesystem;

// The one field list of an entry, in key order: history_entry_json and read_history_entry walk it.
// wpm and word_count are left out of the object when absent.
template <>
struct JsonRecord<HistoryEntry> {
  static constexpr std::string_view name = "HistoryEntry";
  static constexpr AbsentOptional absent = AbsentOptional::Omitted;
  template <class Entry, class Visit>
  static void fields(Entry& e, Visit&& v) {
    v("id", FieldPresence::Required, e.id);
    v("text", FieldPresence::Required, e.text);
    v("timestamp", FieldPresence::Required, e.timestamp);
    v("formatted_time", FieldPresence::Required, e.formatted_time);
    v("duration_ms", FieldPresence::Required, e.duration_ms);
    v("model_name", FieldPresence::Required, e.model_name);
    v("wpm", FieldPresence::Defaulted, e.wpm);
    v("word_count", FieldPresence::Defaulted, e.word_count);
  }
};

namespace {

constexpr std::string_view kTarget = "kavel_lib::history";

// HISTORY_FILE_LOCK. A holder that failed leaves nothing half-done in memory (the file is
// replaced whole), so the lock is simply taken again; a plain mutex does that.
std::mutex& history_file_lock() {
  static std::mutex mutex;
  return mutex;
}

struct HistoryFile {
  std::vector<HistoryEntry> entries;
  bool unreadable = false;  // a file exists but could not be read or parsed
};

// A file changed again within the file system's timestamp granularity of the moment it was read
// can keep its stamp; the entries read then are trusted only once its times are this much older.
constexpr auto kTimestampSettling = std::chrono::seconds(2);

// The entries last read from the history file, with the stamp the file had just before the read.
// Kept while the file keeps that stamp; Kavel's own writes drop it. Guarded by the file lock.
struct HistoryCache {
  fs::path path;
  std::optional<os::FileStamp> stamp;  // none: no file, or one that could not be looked at
  bool settled = false;                      // the stamp's times were well before the read
  std::shared_ptr<const std::vector<HistoryEntry>> entries;
};

std::optional<HistoryCache>& history_cache() {
  static std::optional<HistoryCache> cache;
  return cache;
}

bool stamp_settled(const std::optional<os::FileStamp>& stamp) {
  if (!stamp) return true;
  const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const auto latest = std::max(stamp->modified_ns, stamp->changed_ns);
  return latest < now_ns - std::chrono::nanoseconds(kTimestampSettling).count();
}

HistoryFile read_history_file(const fs::path& path) {
  auto text = read_text_file(path);
  if (!text) return {{}, text.error().kind != FileReadErrorKind::NotFound};
  auto entries = parse_history(*text);
  if (!entries) return {{}, true};
  return {std::move(*entries), false};
}

std::expected<void, std::string> write_history_file(const fs::path& path, std::span<const HistoryEntry> entries) {
  const auto kept = entries.first(std::min(entries.size(), kHistoryLimit));
  auto written = write_file_atomically(path, to_json_pretty(history_json(kept)));
  if (written) return {};
  const auto& error = written.error();
  return std::unexpected(fmt::format("{}{}",
                                     error.step == FileWriteStep::Create ? "Failed to create history file: "
                                                                         : "Failed to write history file: ",
                                     error.message));
}

// Without this, the next write would replace a history the reader could not make sense of.
void keep_unreadable_history(const fs::path& path) {
  auto aside = move_file_aside(path);
  if (aside) {
    log_warn(kTarget, fmt::format("Kept the unreadable history file as {}", aside->string()));
  } else {
    log_warn(kTarget, fmt::format("Failed to keep the unreadable history file {} aside: {}", path.string(), aside.error()));
  }
}

// One read-change-write under the lock. `change` edits the list and returns whether to write.
template <class Change>
std::expected<bool, std::string> change_history(Change&& change) {
  std::lock_guard lock(history_file_lock());
  auto path = history_path();
  if (!path) return std::unexpected(std::move(path.error()));
  auto file = read_history_file(*path);
  if (!change(file.entries)) return false;
  if (file.unreadable) keep_unreadable_history(*path);
  history_cache().reset();
  if (auto written = write_history_file(*path, file.entries); !written) return std::unexpected(std::move(written.error()));
  return true;
}

bool history_enabled(SettingsState* settings) {
  if (settings == nullptr) return true;
  auto guard = settings->settings.lock();
  return !guard || (**guard).history_enabled;
}

std::string debug_optional_number(const std::optional<std::uint32_t>& value) {
  return value ? fmt::format("Some({})", *value) : "None";
}

}  // namespace

std::expected<fs::path, std::string> history_path() {
  auto dir = platform::app_config_dir();
  if (!dir) return std::unexpected("Failed to resolve app config directory: " + dir.error());
  std::error_code ec;
  if (!fs::exists(*dir, ec)) fs::create_directories(*dir, ec);
  return *dir / "history.json";
}

std::shared_ptr<const std::vector<HistoryEntry>> load_shared_history() {
  std::lock_guard lock(history_file_lock());
  auto path = history_path();
  if (!path) return std::make_shared<const std::vector<HistoryEntry>>();
  auto stamp = os::file_stamp(*path);
  auto& cache = history_cache();
  if (cache && cache->settled && cache->path == *path && cache->stamp == stamp) return cache->entries;
  const bool settled = stamp_settled(stamp);  // judged before the read, so a write during it counts
  auto entries = std::make_shared<const std::vector<HistoryEntry>>(read_history_file(*path).entries);
  cache = HistoryCache{std::move(*path), stamp, settled, entries};
  return entries;
}

std::vector<HistoryEntry> load_history() { return *load_shared_history(); }

std::expected<void, std::string> save_history(std::span<const HistoryEntry> entries) {
  auto saved = change_history([&](std::vector<HistoryEntry>& stored) {
    stored.assign(entries.begin(), entries.end());
    return true;
  });
  if (!saved) return std::unexpected(std::move(saved.error()));
  return {};
}

std::string format_history_time(std::uint64_t unix_millis) {
  return fmt::format("{:02}:{:02} UTC", (unix_millis / 3'600'000) % 24, (unix_millis / 60'000) % 60);
}

void record_history_entry(SettingsState* settings, std::string_view text, std::uint64_t duration_ms,
                          std::string_view model_name, std::optional<std::uint32_t> wpm, std::uint64_t word_count) {
  const std::string trimmed(trim(text));
  if (trimmed.empty()) return;
  if (!history_enabled(settings)) {
    log_info(kTarget, "History is disabled in preferences; skipping history record");
    return;
  }
  const auto now = unix_millis_now();
  auto saved = change_history([&](std::vector<HistoryEntry>& entries) {
    const auto millis = first_free_millisecond("hist-", now, [&](const std::string& id) {
      return std::any_of(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.id == id; });
    });
    HistoryEntry entry{fmt::format("hist-{}", millis), trimmed,  millis, format_history_time(millis),
                       duration_ms,                    std::string(model_name), wpm, word_count};
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kHistoryLimit) entries.resize(kHistoryLimit);
    return true;
  });
  if (!saved) {
    log_warn(kTarget, fmt::format("Failed to persist transcription history: {}", saved.error()));
    return;
  }
  log_info(kTarget, "Saved transcription to local history",
           {{"text_len", std::to_string(trimmed.size())}, {"wpm", debug_optional_number(wpm)}});
}

nlohmann::ordered_json history_entry_json(const HistoryEntry& entry) { return json_record(entry); }

nlohmann::ordered_json history_json(std::span<const HistoryEntry> entries) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& entry : entries) out.push_back(history_entry_json(entry));
  return out;
}

JsonResult<HistoryEntry> read_history_entry(JsonReader& reader) { return read_json_record<HistoryEntry>(reader); }

JsonResult<std::vector<HistoryEntry>> parse_history(std::string_view text) {
  return read_json_text(text, sequence_reader(read_history_entry));
}

CommandResult cmd_get_history(const IpcArgs&) { return history_json(load_history()); }

CommandResult cmd_clear_history(const IpcArgs&) {
  if (auto saved = save_history({}); !saved) return std::unexpected(std::move(saved.error()));
  log_info(kTarget, "Cleared all local transcription history");
  return nullptr;
}

namespace {

constexpr ArgSpec kDeleteEntryArgs[] = {{"id", ArgKind::String}};

CommandResult delete_history_entry(const CommandArgs& args) {
  const std::string& id = args.string("id");
  auto removed = change_history([&](std::vector<HistoryEntry>& entries) {
    return std::erase_if(entries, [&](const HistoryEntry& e) { return e.id == id; }) > 0;
  });
  if (!removed) return std::unexpected(std::move(removed.error()));
  if (*removed) log_info(kTarget, "Deleted history entry", {{"id", id}});
  return nullptr;
}

}  // namespace

std::span<const CommandSpec> history_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"get_history", nullptr, Exec::Sync, cmd_get_history},
      {"clear_history", nullptr, Exec::Sync, cmd_clear_history},
      {"delete_history_entry", nullptr, Exec::Sync, with_args<kDeleteEntryArgs, delete_history_entry>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
