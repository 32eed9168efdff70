// Shortcut registration: the primary shortcut (with the keyboard hook as its second road), the
// profile and transform shortcuts, and update_hotkey.
//
// Every combination held with the service is kept in a registry together with the roles that
// want it. A combination is given back as soon as no role wants it, so a profile shortcut that
// was removed, changed or disabled, or a former transform or primary shortcut, stops reaching the
// shortcut handler (which would otherwise take it for the primary shortcut and start dictations).
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "core/log.h"
#include "core/strings.h"
#include "core/unicode.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/registration.h"
#include "hotkey/internal/shortcut_refusal.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/shell.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::hotkey";

struct Registry {
  std::mutex mutex;  // held across service calls, so registrations never interleave
  std::map<platform::Shortcut, std::set<std::string, std::less<>>> roles;
  // While paused every combination is given back to the system and the roles are only noted;
  // resuming registers what they hold then.
  bool paused = false;
};

// Whether a key of any combination Kavel holds (the service's and the hook's) is down now.
bool combination_key_down(const Registry& r) {
  auto down = [](std::uint16_t code) { return platform::key_is_down(code); };
  constexpr std::pair<std::uint8_t, std::uint16_t> kModifierKeys[] = {
      {platform::kModCtrl, platform::key::kCtrl},
      {platform::kModAlt, platform::key::kAlt},
      {platform::kModShift, platform::key::kShift},
      {platform::kModSuper, platform::key::kSuper},
  };
  for (const auto& [held, roles] : r.roles) {
    if (down(held.key)) return true;
    for (const auto& [bit, code] : kModifierKeys) {
      if ((held.modifiers & bit) != 0 && down(code)) return true;
    }
  }
  ComboCodes combo;
  if (auto guard = hook_combo_slot().read()) combo = **guard;
  return std::ranges::any_of(combo.view(), [&](std::uint32_t code) { return down(static_cast<std::uint16_t>(code)); });
}

// Registers every combination again; the registry's lock is held.
void resume_locked(Registry& r) {
  r.paused = false;
  RESUME_WHEN_RELEASED.store(false);
  for (auto it = r.roles.begin(); it != r.roles.end();) {
    const auto& [held, roles] = *it;
    auto registered = platform::register_shortcut(held);
    if (registered) {
      ++it;
      continue;
    }
    // Another program took the combination meanwhile: its roles hold nothing now, and the hook
    // takes the primary shortcut over.
    log_warn(kTarget, "Failed to register a shortcut again after recording", {{"error", registered.error()}});
    if (roles.contains(kPrimaryRole)) PLUGIN_OWNS_PRIMARY.store(false);
    it = r.roles.erase(it);
  }
  SHORTCUTS_PAUSED.store(false);
  log_info(kTarget, "Resumed shortcut handling");
}

Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

// A shortcut text as the settings hold it, when it is set and not blank.
std::optional<std::string> present(const std::optional<std::string>& text) {
  if (!text || trim(*text).empty()) return std::nullopt;
  return std::string(trim(*text));
}

// What reregister_all_shortcuts needs, copied under the settings lock.
struct ShortcutSettings {
  std::string hotkey;
  std::vector<CleanupProfile> profiles;
  std::optional<std::string> transform_hotkey;
  bool transform_enabled = false;
};

std::optional<ShortcutSettings> copy_shortcut_settings(SettingsState& state) {
  auto guard = state.settings.lock();
  if (!guard) return std::nullopt;
  const AppSettings& s = **guard;
  return ShortcutSettings{s.hotkey, s.cleanup_profiles, s.transform_hotkey, s.transform_selection_enabled};
}

// Registers one secondary shortcut for `role`, or gives the role's combination back when the
// text is absent or does not parse. Returns the registration's result when one was made.
std::optional<std::expected<void, std::string>> register_role(std::string_view role,
                                                              const std::optional<std::string>& text) {
  std::optional<platform::Shortcut> shortcut;
  if (text) {
    if (auto parsed = service_shortcut(*text)) shortcut = *parsed;
  }
  auto assigned = assign_shortcut_role(role, shortcut);
  if (!shortcut) return std::nullopt;
  return assigned;
}

void register_profile_shortcuts(const std::vector<CleanupProfile>& profiles) {
  std::set<std::string, std::less<>> wanted;
  for (const auto& profile : profiles) {
    const std::string role = profile_role(profile.id);
    wanted.insert(role);
    const auto text = profile.enabled ? present(profile.hotkey) : std::nullopt;
    const auto registered = register_role(role, text);
    if (!registered) continue;
    const std::string shortcut = normalize_shortcut(*text);
    if (*registered) {
      log_info(kTarget, "Registered profile shortcut", {{"profile", profile.name}, {"shortcut", shortcut}});
    } else {
      log_warn(kTarget, "Failed to register profile shortcut with plugin",
               {{"profile", profile.name}, {"shortcut", shortcut}, {"error", registered->error()}});
    }
  }
  // Profiles that were deleted.
  std::vector<std::string> gone;
  {
    std::lock_guard lock(registry().mutex);
    for (const auto& [shortcut, roles] : registry().roles) {
      for (const auto& role : roles) {
        if (role.starts_with("profile:") && !wanted.contains(role)) gone.push_back(role);
      }
    }
  }
  for (const auto& role : gone) (void)assign_shortcut_role(role, std::nullopt);
}

void register_transform_shortcut(const ShortcutSettings& copy) {
  const auto text = copy.transform_enabled ? present(copy.transform_hotkey) : std::nullopt;
  const auto registered = register_role(kTransformRole, text);
  if (!registered) return;
  const std::string shortcut = normalize_shortcut(*text);
  if (*registered) {
    log_info(kTarget, "Registered Transform Selection shortcut", {{"shortcut", shortcut}});
  } else {
    log_warn(kTarget, "Failed to register Transform Selection shortcut with plugin",
             {{"shortcut", shortcut}, {"error", registered->error()}});
  }
}

// A registration ends any conflict the page may still show.
void clear_hotkey_conflict() { (void)platform::emit_event("hotkey-conflict", "null"); }

}  // namespace

std::atomic<bool> PLUGIN_OWNS_PRIMARY{false};

PoisonableSharedMutex<ComboCodes>& hook_combo_slot() {
  static auto* slot = new PoisonableSharedMutex<ComboCodes>();
  return *slot;
}

std::string profile_role(std::string_view profile_id) { return fmt::format("profile:{}", profile_id); }

std::expected<platform::Shortcut, std::string> service_shortcut(std::string_view text) {
  return platform::parse_shortcut(normalize_shortcut(text));
}

std::expected<void, std::string> assign_shortcut_role(std::string_view role,
                                                      std::optional<platform::Shortcut> shortcut) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto it = r.roles.begin(); it != r.roles.end();) {
    auto& [held, roles] = *it;
    if (shortcut && held == *shortcut) {
      ++it;
      continue;
    }
    if (auto found = roles.find(role); found != roles.end()) roles.erase(found);
    if (roles.empty()) {
      if (!r.paused) platform::unregister_shortcut(held);
      it = r.roles.erase(it);
    } else {
      ++it;
    }
  }
  if (!shortcut) return {};
  if (auto held = r.roles.find(*shortcut); held != r.roles.end()) {
    held->second.emplace(role);
    return {};
  }
  if (!r.paused) {
    if (auto registered = platform::register_shortcut(*shortcut); !registered) return registered;
  }
  r.roles[*shortcut].emplace(role);
  return {};
}

ShortcutRoles shortcut_roles(const platform::Shortcut& shortcut) {
  ShortcutRoles found;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto held = r.roles.find(shortcut);
  if (held == r.roles.end()) return found;
  for (const auto& role : held->second) {
    if (role == kTransformRole) found.transform = true;
    if (role.starts_with("profile:")) found.profile_ids.push_back(role.substr(std::string_view("profile:").size()));
  }
  return found;
}

std::atomic<bool> SHORTCUTS_PAUSED{false};

bool shortcut_handling_paused() { return SHORTCUTS_PAUSED.load(); }

void pause_shortcut_handling() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  RESUME_WHEN_RELEASED.store(false);
  if (r.paused) return;
  r.paused = true;
  SHORTCUTS_PAUSED.store(true);
  for (const auto& [held, roles] : r.roles) platform::unregister_shortcut(held);
  log_info(kTarget, "Paused shortcut handling while a shortcut is recorded");
}

std::atomic<bool> RESUME_WHEN_RELEASED{false};

// The recorder finishes on the key-down of the combination it records, and the keys are often
// still held when the page asks to resume: a grab taken then would fire at the first key repeat
// and start a dictation from the very press that set the shortcut. So while a key of a
// combination is down, handling stays paused, and the hook resumes it once the last is up.
void resume_shortcut_handling() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.paused) return;
  RESUME_WHEN_RELEASED.store(true);
  // Pairs with the fence in resume_after_keys_released: either this sees the hook's key table
  // with the last release in it, or the hook sees the flag.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (combination_key_down(r)) {
    log_info(kTarget, "Shortcut handling resumes once the shortcut's keys are released");
    return;
  }
  resume_locked(r);
}

void resume_after_keys_released() {
  // The hook's key table took this release before the call.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!RESUME_WHEN_RELEASED.load(std::memory_order_relaxed)) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.paused || !RESUME_WHEN_RELEASED.load() || combination_key_down(r)) return;
  resume_locked(r);
}

void forget_registered_shortcuts() {
  {
    std::lock_guard lock(registry().mutex);
    registry().roles.clear();
    registry().paused = false;
  }
  SHORTCUTS_PAUSED.store(false);
  RESUME_WHEN_RELEASED.store(false);
  if (auto guard = hook_combo_slot().write()) **guard = ComboCodes{};
  PLUGIN_OWNS_PRIMARY.store(false);
}

std::expected<void, std::string> register_primary_hotkey(std::string_view hotkey) {
  const std::string normalized = normalize_shortcut(hotkey);
  auto codes = parse_shortcut_vks(normalized);
  if (!codes) return std::unexpected(std::move(codes.error()));
  if (auto guard = hook_combo_slot().write()) **guard = *codes;

  const std::string shortcut_text(hotkey);
  if (auto shortcut = platform::parse_shortcut(normalized); !shortcut) {
    (void)assign_shortcut_role(kPrimaryRole, std::nullopt);
    log_info(kTarget, "Custom key combination handled natively by low-level keyboard hook",
             {{"shortcut", shortcut_text}});
    PLUGIN_OWNS_PRIMARY.store(false);
  } else if (auto registered = assign_shortcut_role(kPrimaryRole, *shortcut); registered) {
    log_info(kTarget, "Registered primary shortcut with the global shortcut service", {{"shortcut", shortcut_text}});
    PLUGIN_OWNS_PRIMARY.store(true);
  } else {
    log_warn(kTarget, "Shortcut plugin registration failed; falling back to native low-level keyboard hook",
             {{"shortcut", shortcut_text}, {"error", registered.error()}});
    PLUGIN_OWNS_PRIMARY.store(false);
  }
  clear_hotkey_conflict();
  return {};
}

void reregister_all_shortcuts(SettingsState& state) {
  const auto copy = copy_shortcut_settings(state);
  if (!copy) return;
  log_info(kTarget, "Re-registering primary shortcut", {{"hotkey", copy->hotkey}});
  (void)register_primary_hotkey(copy->hotkey);
  register_profile_shortcuts(copy->profiles);
  register_transform_shortcut(*copy);
}

CommandResult update_hotkey(SettingsState& state, const CommandArgs& args) {
  const std::string& new_hotkey = args.string("newHotkey");
  log_info(kTarget, "Requested hotkey update", {{"new_hotkey", new_hotkey}});
  if (auto valid = parse_shortcut_vks(normalize_shortcut(new_hotkey)); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  std::optional<AppSettings> current;
  {
    auto guard = state.settings.lock();
    if (!guard) return std::unexpected(std::string(kSettingsLockError));
    current = clone_settings(**guard);
  }
  if (equals_ignoring_ascii_case(current->hotkey, new_hotkey)) return nullptr;
  if (auto refused = shortcut_refusal(*current, new_hotkey, kPrimaryRole)) return std::unexpected(std::move(*refused));
  // The old combination is given back by the registry when the primary role moves.
  if (auto registered = register_primary_hotkey(new_hotkey); !registered) {
    return std::unexpected(std::move(registered.error()));
  }
  auto snapshot = change_settings(state, [&](AppSettings& s) { s.hotkey = new_hotkey; });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  if (auto saved = save_settings(*snapshot); !saved) return std::unexpected(std::move(saved.error()));
  log_info(kTarget, "Hotkey successfully registered and saved to disk", {{"new_hotkey", new_hotkey}});
  return nullptr;
}

}  // namespace kavel
