#include "profiles/profiles.h"

#include <vector>
#include <algorithm>

#include "core/log.h"
#include "core/once_slot.h"
#include "core/unicode.h"
#include "platform/foreground.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr std::string_view kProfilesTarget = "kavel_lib::profiles";
constexpr std::string_view kSettingsTarget = kSettingsLogTarget;

CommandReply optional_text_reply(const std::optional<std::string>& text) {
  return text ? CommandReply(*text) : CommandReply(nullptr);
}

// Replaces the first entry with the same id in its place, or appends; true when replaced.
template <class Profile>
bool put_profile(std::vector<Profile>& list, const Profile& profile) {
  auto found = std::find_if(list.begin(), list.end(), [&](const Profile& p) { return p.id == profile.id; });
  if (found == list.end()) {
    list.push_back(profile);
    return false;
  }
  *found = profile;
  return true;
}

template <class Profile>
void remove_profiles(std::vector<Profile>& list, const std::string& id) {
  std::erase_if(list, [&](const Profile& p) { return p.id == id; });
}

constexpr ArgSpec kSaveAppProfileArgs[] = {{"profile", ArgKind::Record, {}, check_record<read_app_profile>}};
constexpr ArgSpec kSaveCleanupProfileArgs[] = {{"profile", ArgKind::Record, {}, check_record<read_cleanup_profile>}};
constexpr ArgSpec kIdArgs[] = {{"id", ArgKind::String}};
constexpr ArgSpec kActiveProfileArgs[] = {{"profileId", ArgKind::OptString}};

}  // namespace

std::optional<std::string> foreground_exe_name() {
  auto process = platform::foreground_process();
  if (!process || process->file_name.empty()) return std::nullopt;
  return process->file_name;
}

std::optional<std::string> foreground_window_title() {
  auto title = platform::foreground_window_title();
  if (!title) return std::nullopt;
  const std::string trimmed(trim(*title));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

namespace {

// The trimmed, lower-cased pattern as it is compared; a trailing ".exe" is left out where
// program names have none.
std::string comparable_pattern(std::string_view pattern, bool drop_exe) {
  std::string text = to_lower(trim(pattern));
  if (drop_exe && text.ends_with(".exe")) text.resize(text.size() - 4);
  return text;
}

// The built-in presets as they are stored by default, by id.
const AppProfile* default_preset(std::string_view id) {
  static const std::vector<AppProfile> defaults = AppSettings{}.app_profiles;
  auto found = std::find_if(defaults.begin(), defaults.end(), [&](const AppProfile& p) { return p.id == id; });
  return found == defaults.end() ? nullptr : &*found;
}

// The lower-cased texts looked for in a program name for this profile: this system's programs
// for an untouched preset, else its pattern (nothing when blank).
std::vector<std::string> app_profile_programs(const AppProfile& profile,
                                              std::span<const platform::PresetPrograms> presets, bool drop_exe) {
  if (const AppProfile* preset = default_preset(profile.id)) {
    const bool untouched = comparable_pattern(profile.exe_pattern, false) == comparable_pattern(preset->exe_pattern, false);
    auto here = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.id == profile.id; });
    if (untouched && here != presets.end()) {
      std::vector<std::string> programs;
      for (const auto& program : here->programs) programs.push_back(comparable_pattern(program, false));
      return programs;
    }
  }
  std::string pattern = comparable_pattern(profile.exe_pattern, drop_exe);
  if (pattern.empty()) return {};
  return {std::move(pattern)};
}

}  // namespace

const AppProfile* find_app_profile(std::span<const AppProfile> profiles, std::string_view exe_name) {
  const std::string exe = to_lower(exe_name);
  // Patterns written for Windows ("code.exe", as in the presets) still find the program where
  // program names have no extension, and a preset whose pattern is still the one it came with
  // stands for this system's programs of its kind; the stored pattern stays as it was written.
  const bool drop_exe = !platform::program_names_have_exe_extension();
  const auto presets = platform::preset_programs();
  for (const auto& profile : profiles) {
    if (!profile.enabled) continue;
    for (const auto& pattern : app_profile_programs(profile, presets, drop_exe)) {
      if (exe.find(pattern) != std::string::npos) return &profile;
    }
  }
  return nullptr;
}

PoisonableSharedMutex<std::optional<std::string>>& profile_override_slot() {
  static PoisonableSharedMutex<std::optional<std::string>> slot;
  return slot;
}

void clear_profile_override() {
  if (auto guard = profile_override_slot().write()) (**guard).reset();
}

CommandResult cmd_get_focused_app(const IpcArgs&) {
  auto name = foreground_exe_name();
  log_debug(kProfilesTarget, "Queried foreground focused application", {{"focused_app", debug_optional(name)}});
  return optional_text_reply(name);
}

CommandResult cmd_get_app_profile_presets(const IpcArgs&) {
  CommandReply presets = CommandReply::array();
  for (const auto& here : platform::preset_programs()) {
    const AppProfile* preset = default_preset(here.id);
    if (!preset) continue;
    presets.push_back({{"id", here.id}, {"pattern", preset->exe_pattern}, {"name", here.name}, {"programs", here.programs}});
  }
  return CommandReply{{"exe_extension", platform::program_names_have_exe_extension()}, {"presets", std::move(presets)}};
}

CommandResult cmd_get_focused_window_title_cmd(const IpcArgs&) {
  auto title = foreground_window_title();
  log_debug(kProfilesTarget, "Queried foreground window title", {{"window_title", debug_optional(title)}});
  return optional_text_reply(title);
}

namespace {

CommandResult save_app_profile(SettingsState& state, const CommandArgs& args) {
  const auto& profile = args.record<AppProfile>("profile");
  return change_and_save(state, [&](AppSettings& s) {
    const bool replaced = put_profile(s.app_profiles, profile);
    log_info(kSettingsTarget, replaced ? "Updated existing app profile" : "Added new app profile",
             {{"id", profile.id}, {"name", profile.name}});
  });
}

CommandResult delete_app_profile(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  return change_and_save(state, [&](AppSettings& s) {
    remove_profiles(s.app_profiles, id);
    log_info(kSettingsTarget, "Deleted app profile", {{"id", id}});
  });
}

}  // namespace

namespace {

OnceSlot<ProfilesAppHandle>& profiles_app_handle_slot() {
  static auto* slot = new OnceSlot<ProfilesAppHandle>();
  return *slot;
}

// A cleanup profile's own shortcut may have changed. Takes the settings lock itself, so only after
// the change released it.
void shortcuts_changed(SettingsState& state) {
  const ProfilesAppHandle* handle = profiles_app_handle_slot().get();
  if (handle != nullptr && handle->shortcuts_changed != nullptr) handle->shortcuts_changed(state);
}

CommandResult save_cleanup_profile(SettingsState& state, const CommandArgs& args) {
  const auto& profile = args.record<CleanupProfile>("profile");
  return change_and_save(
      state,
      [&](AppSettings& s) {
        const bool replaced = put_profile(s.cleanup_profiles, profile);
        log_info(kSettingsTarget, replaced ? "Updated existing cleanup profile" : "Added new cleanup profile",
                 {{"id", profile.id}, {"name", profile.name}});
      },
      [&] { shortcuts_changed(state); });
}

CommandResult delete_cleanup_profile(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  return change_and_save(
      state,
      [&](AppSettings& s) {
        remove_profiles(s.cleanup_profiles, id);
        if (s.active_profile_id == id) s.active_profile_id.reset();
        log_info(kSettingsTarget, "Deleted cleanup profile", {{"id", id}});
      },
      [&] { shortcuts_changed(state); });
}

CommandResult set_active_cleanup_profile(SettingsState& state, const CommandArgs& args) {
  const auto& id = args.optional_string("profileId");
  return change_and_save(state, [&](AppSettings& s) {
    s.active_profile_id = id;
    log_info(kSettingsTarget, "Updated active cleanup profile", {{"active_profile", debug_optional(id)}});
  });
}

}  // namespace

bool init_profiles_app_handle(const ProfilesAppHandle& handle) { return profiles_app_handle_slot().set(handle); }

std::span<const CommandSpec> profiles_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"get_focused_app", nullptr, Exec::Sync, cmd_get_focused_app},
      {"get_focused_window_title_cmd", nullptr, Exec::Sync, cmd_get_focused_window_title_cmd},
      {"get_app_profile_presets", nullptr, Exec::Sync, cmd_get_app_profile_presets},
      {"save_app_profile", settings_state_registered, Exec::Sync, with_args<kSaveAppProfileArgs, save_app_profile>},
      {"delete_app_profile", settings_state_registered, Exec::Sync, with_args<kIdArgs, delete_app_profile>},
      {"save_cleanup_profile", settings_state_registered, Exec::Sync, with_args<kSaveCleanupProfileArgs, save_cleanup_profile>},
      {"delete_cleanup_profile", settings_state_registered, Exec::Sync, with_args<kIdArgs, delete_cleanup_profile>},
      {"set_active_cleanup_profile", settings_state_registered, Exec::Sync, with_args<kActiveProfileArgs, set_active_cleanup_profile>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
