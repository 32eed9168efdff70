#pragma once
// SettingsState: the one live AppSettings of the process behind one lock, and the discipline
// every writer follows: change under the lock, take a snapshot, release, save the snapshot.
//
// The lock is exclusive and not re-entrant. A holder that fails (an exception leaves its scope)
// poisons it for the rest of the process; commands then answer kSettingsLockError.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/locks.h"
#include "settings/internal/app_settings.h"

namespace kavel {

inline constexpr std::string_view kSettingsLockError = "Failed to acquire settings lock";
inline constexpr std::string_view kSettingsLogTarget = "kavel_lib::settings";

struct SettingsState {
  explicit SettingsState(AppSettings initial = default_settings()) : settings(std::move(initial)) {}
  PoisonableMutex<AppSettings> settings;
};

// A copy taken under the lock. Snapshots are stamped in the order they were taken, so a save
// can tell an older copy from a newer one (save_settings never lets an older one overwrite a
// newer one).
struct SettingsSnapshot {
  AppSettings settings;
  std::uint64_t revision = 0;
};

// Copies `guarded`, the value inside the lock; call it while holding the lock. Every change of
// the record is taken as a snapshot, so the change listener below sees each one.
SettingsSnapshot take_snapshot(const AppSettings& guarded);

// Called with the record whenever a snapshot of a change is taken, in the order of the changes.
// It runs while the settings lock is held: it must return quickly and never take that lock. One
// listener for the process (the tray's pause item follows `is_paused` through it); installing
// another replaces it, null removes it.
using SettingsChangeListener = void (*)(const AppSettings& settings);
void set_settings_change_listener(SettingsChangeListener listener);

// A stamp newer than every snapshot taken so far (for records saved outside the state).
std::uint64_t next_settings_revision();

// The process-wide slot. The set-up hook registers the loaded record once; until then lookups
// find nothing. A second registration is ignored and returns the first state.
SettingsState& register_settings_state(AppSettings initial);
SettingsState* find_settings_state();

// A copy of the current record, or nullopt when the state is missing or its lock poisoned.
std::optional<AppSettings> settings_snapshot_or_none(SettingsState* state);

// The locked part of the setter procedure: takes the lock (poisoned: kSettingsLockError, nothing
// changes), applies `change` to the record in place (it also writes the command's log line),
// takes the snapshot and releases the lock. `change` returns void, or std::expected<void,
// std::string> to refuse with a text, in which case no snapshot is taken.
template <class Change>
std::expected<SettingsSnapshot, std::string> change_settings(SettingsState& state, Change&& change) {
  auto guard = state.settings.lock();
  if (!guard) return std::unexpected(std::string(kSettingsLockError));
  AppSettings& settings = **guard;
  if constexpr (std::is_void_v<std::invoke_result_t<Change&, AppSettings&>>) {
    change(settings);
  } else {
    if (auto changed = change(settings); !changed) return std::unexpected(std::move(changed.error()));
  }
  return take_snapshot(settings);
}

}  // namespace kavel
