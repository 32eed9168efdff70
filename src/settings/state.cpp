#include "settings/settings.h"

#include <atomic>
#include <memory>

#include "core/once_slot.h"

namespace kavel {
namespace {

std::atomic<std::uint64_t> g_last_revision{0};

OnceSlot<SettingsAppHandle>& settings_app_handle_slot() {
  static auto* slot = new OnceSlot<SettingsAppHandle>();
  return *slot;
}

OnceSlot<std::unique_ptr<SettingsState>>& state_slot() {
  static OnceSlot<std::unique_ptr<SettingsState>> slot;
  return slot;
}

}  // namespace

std::uint64_t next_settings_revision() { return g_last_revision.fetch_add(1) + 1; }

SettingsSnapshot take_snapshot(const AppSettings& guarded) {
  const SettingsAppHandle* handle = settings_app_handle_slot().get();
  if (handle != nullptr && handle->changed != nullptr) handle->changed(guarded);
  // Stamped while the lock is held, so stamps follow the order in which the lock was taken.
  return {clone_settings(guarded), next_settings_revision()};
}

bool init_settings_app_handle(const SettingsAppHandle& handle) { return settings_app_handle_slot().set(handle); }

SettingsState& register_settings_state(AppSettings initial) {
  state_slot().set(std::make_unique<SettingsState>(std::move(initial)));
  return **state_slot().get();
}

SettingsState* find_settings_state() {
  auto* slot = state_slot().get();
  return slot != nullptr ? slot->get() : nullptr;
}

bool settings_state_registered() { return find_settings_state() != nullptr; }

std::optional<AppSettings> settings_snapshot_or_none(SettingsState* state) {
  if (state == nullptr) return std::nullopt;
  auto guard = state->settings.lock();
  if (!guard) return std::nullopt;
  return clone_settings(**guard);
}

}  // namespace kavel
