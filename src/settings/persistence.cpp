#include "settings/settings.h"

#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "core/file_io.h"
#include "core/log.h"
#include "platform/paths.h"
#include "settings/internal/settings_json.h"

namespace kavel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = kSettingsLogTarget;

// Saves come from command threads, the transcription worker and start-up; one at a time, and
// never an older snapshot over a newer one.
struct SaveOrder {
  std::mutex mutex;
  std::uint64_t last_written = 0;
};

SaveOrder& save_order() {
  static SaveOrder order;
  return order;
}

// Without this, the defaults in memory would be written over the user's unreadable file at the
// next save, losing every preference, the dictionary, snippets and profiles in it.
void keep_unreadable_file(const fs::path& path) {
  auto aside = move_file_aside(path);
  if (aside) {
    log_warn(kTarget, fmt::format("Kept the unreadable settings file as {}", aside->string()));
  } else {
    log_warn(kTarget, fmt::format("Failed to keep the unreadable settings file {} aside: {}", path.string(), aside.error()));
  }
}

}  // namespace

std::expected<fs::path, std::string> settings_path() {
  auto dir = platform::app_config_dir();
  if (!dir) return std::unexpected("Failed to resolve app config directory: " + dir.error());
  std::error_code ec;
  if (!fs::exists(*dir, ec)) {
    fs::create_directories(*dir, ec);
    if (ec) return std::unexpected("Failed to create app config directory: " + ec.message());
  }
  return *dir / "settings.json";
}

std::expected<void, std::string> save_settings(const SettingsSnapshot& snapshot) {
  auto& order = save_order();
  std::lock_guard lock(order.mutex);
  if (snapshot.revision < order.last_written) {
    log_debug(kTarget, "Skipped saving an older settings snapshot; a newer one is on disk");
    return {};
  }
  auto path = settings_path();
  if (!path) return std::unexpected(std::move(path.error()));
  auto written = write_file_atomically(*path, settings_to_pretty_json(snapshot.settings));
  if (!written) {
    return std::unexpected(fmt::format("Failed to write settings to {}: {}", path->string(), written.error().message));
  }
  order.last_written = snapshot.revision;
  log_info(kTarget, "Successfully saved settings to disk");
  return {};
}

std::expected<void, std::string> save_settings(const AppSettings& settings) {
  return save_settings(SettingsSnapshot{settings, next_settings_revision()});
}

void change_settings_and_notify(SettingsState* state, const std::function<void(AppSettings&)>& change) {
  if (state == nullptr) return;
  auto guard = state->settings.lock();
  if (!guard) return;
  change(**guard);
  auto snapshot = take_snapshot(**guard);
  (void)save_settings(snapshot);
  (void)emit_settings_updated(std::move(snapshot.settings));
}

AppSettings load_settings() {
  auto path = settings_path();
  if (!path) {
    log_warn(kTarget, fmt::format("Failed to determine settings path: {}. Using in-memory defaults.", path.error()));
    return default_settings();
  }
  auto text = read_text_file(*path);
  if (!text && text.error().kind == FileReadErrorKind::NotFound) {
    log_info(kTarget, fmt::format("No settings.json found at {}. Creating with defaults.", path->string()));
    AppSettings defaults = default_settings();
    if (auto saved = save_settings(defaults); !saved) {
      log_warn(kTarget, fmt::format("Failed to write initial default settings to disk: {}", saved.error()));
    }
    return defaults;
  }
  if (!text) {
    log_warn(kTarget, fmt::format("Failed to read {}: {}. Falling back to defaults.", path->string(), text.error().message));
    keep_unreadable_file(*path);
    return default_settings();
  }
  auto parsed = parse_settings(*text);
  if (!parsed) {
    log_warn(kTarget, fmt::format("Failed to parse {}: {}. Falling back to defaults.", path->string(), parsed.error()));
    keep_unreadable_file(*path);
    return default_settings();
  }
  log_info(kTarget, "Loaded persistent settings from disk",
           {{"path", debug_quoted(path->string())},
            {"hotkey", parsed->hotkey},
            {"mode", std::string(debug_name(parsed->mode))},
            {"mic", debug_optional(parsed->mic_device)}});
  return std::move(*parsed);
}

}  // namespace kavel
