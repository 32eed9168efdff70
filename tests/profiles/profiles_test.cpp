#include "profiles/profiles.h"

#include <gtest/gtest.h>

#include "settings/settings_fixture.h"
#include "support/command_rows.h"

namespace {

const auto cmd_delete_app_profile = kavel::test::command_row(kavel::profiles_commands(), "delete_app_profile").run;
const auto cmd_delete_cleanup_profile = kavel::test::command_row(kavel::profiles_commands(), "delete_cleanup_profile").run;
const auto cmd_save_app_profile = kavel::test::command_row(kavel::profiles_commands(), "save_app_profile").run;
const auto cmd_save_cleanup_profile = kavel::test::command_row(kavel::profiles_commands(), "save_cleanup_profile").run;
const auto cmd_set_active_cleanup_profile = kavel::test::command_row(kavel::profiles_commands(), "set_active_cleanup_profile").run;

}  // namespace

namespace kavel {
namespace {

using nlohmann::json;
using test::find_record;
namespace fake = platform::fake;

AppProfile profile(std::string id, std::string pattern, bool enabled = true) {
  AppProfile p;
  p.id = id;
  p.name = "Profile " + id;
  p.exe_pattern = std::move(pattern);
  p.enabled = enabled;
  return p;
}

// The id of the profile found for `exe`, "" for none.
std::string found_id(const std::vector<AppProfile>& profiles, std::string_view exe) {
  const AppProfile* found = find_app_profile(profiles, exe);
  return found != nullptr ? found->id : "";
}

TEST(FindAppProfile, MatchesTrimmedLowerCasedPatternsInListOrder) {
  const std::vector<AppProfile> profiles = {
      profile("off", "code.exe", false),  // disabled never matches
      profile("blank", " \t "),           // neither does a blank pattern
      profile("empty", ""),
      profile("code", " Code.EXE "),
      profile("any-code", "code"),
      profile("umlaut", "ÄPP"),
  };
  struct Case {
    const char* exe;
    const char* expected;  // id, or nullptr for none
  };
  const Case cases[] = {
      {"Code.exe", "code"},
      {"vscode.exe", "code"},  // a substring is enough; the earlier profile wins
      {"xcode", "any-code"},
      {"äpp.exe", "umlaut"},
      {"slack.exe", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(found_id(profiles, c.exe), c.expected ? c.expected : "");
  }
  EXPECT_EQ(find_app_profile(default_app_profiles(), "Code.exe")->id, "preset-vscode");
}

// Where program names carry no extension, the Windows patterns (the presets') still find their
// program; a pattern of ".exe" alone then means nothing, as a blank one does.
TEST(FindAppProfile, ATrailingExeIsLeftOutWhereProgramsHaveNoExtension) {
  const std::vector<AppProfile> profiles = {
      profile("bare-extension", " .EXE "),
      profile("code", " Code.EXE "),
      profile("exe-inside", "my.exe.tool"),
      profile("plain", "slack"),
  };
  struct Case {
    bool exe_extension;
    const char* exe;
    const char* expected;  // id, or nullptr for none
  };
  const Case cases[] = {
      {false, "code", "code"},
      {false, "vscode", "code"},
      {false, "my.exe.tool", "exe-inside"},  // only a trailing ".exe" is left out
      {false, "slack", "plain"},
      {false, "firefox", nullptr},
      {true, "code", nullptr},  // on Windows the pattern is compared whole
      {true, "Code.exe", "bare-extension"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.exe) + (c.exe_extension ? " (.exe names)" : ""));
    fake::set_program_names_have_exe_extension(c.exe_extension);
    EXPECT_EQ(found_id(profiles, c.exe), c.expected ? c.expected : "");
  }
  fake::set_program_names_have_exe_extension(false);
  const std::pair<const char*, const char*> presets[] = {
      {"code", "preset-vscode"}, {"cursor", "preset-cursor"}, {"slack", "preset-slack"}};
  for (const auto& [exe, id] : presets) EXPECT_EQ(found_id(default_app_profiles(), exe), id) << exe;
  fake::set_program_names_have_exe_extension(true);
}

// Where the system names its own programs for the presets' kinds, a preset still holding the
// pattern it came with stands for them (by the names the foreground query reports); an edited
// pattern is the user's and is compared as written.
TEST(FindAppProfile, UntouchedPresetsStandForThisSystemsPrograms) {
  fake::set_program_names_have_exe_extension(false);
  fake::set_preset_programs({{"preset-terminal", "Terminals", {"gnome-terminal", "Konsole"}},
                             {"preset-outlook", "Mail", {"thunderbird"}}});
  std::vector<AppProfile> profiles = default_app_profiles();
  const std::pair<const char*, const char*> cases[] = {
      {"gnome-terminal-server", "preset-terminal"},
      {"konsole", "preset-terminal"},
      {"thunderbird", "preset-outlook"},
      {"code", "preset-vscode"},  // no programs given for it here: its pattern without ".exe"
      {"windowsterminal", ""},
      {"outlook", ""},
  };
  for (const auto& [exe, id] : cases) EXPECT_EQ(found_id(profiles, exe), id) << exe;

  profiles[2].exe_pattern = "xterm";  // the terminal preset, edited
  EXPECT_EQ(found_id(profiles, "konsole"), "");
  EXPECT_EQ(found_id(profiles, "xterm"), "preset-terminal");
  profiles[4].enabled = false;
  EXPECT_EQ(found_id(profiles, "thunderbird"), "");
  fake::reset_foreground();
}

class Profiles : public test::SettingsFixture {};

TEST_F(Profiles, PresetProgramsAreReportedWithTheDefaultPattern) {
  fake::set_program_names_have_exe_extension(false);
  fake::set_preset_programs({{"preset-terminal", "Terminals", {"xterm", "kitty"}}, {"not-a-preset", "X", {"x"}}});
  using ordered = nlohmann::ordered_json;
  const ordered expected = {{"exe_extension", false},
                            {"presets", ordered::array({{{"id", "preset-terminal"},
                                                       {"pattern", "windowsterminal.exe"},
                                                       {"name", "Terminals"},
                                                       {"programs", {"xterm", "kitty"}}}})}};
  EXPECT_EQ(*call(cmd_get_app_profile_presets, "get_app_profile_presets"), expected);
  fake::reset_foreground();
  EXPECT_EQ(*call(cmd_get_app_profile_presets, "get_app_profile_presets"),
            ordered({{"exe_extension", true}, {"presets", ordered::array()}}));
}

TEST_F(Profiles, ForegroundQueriesReplyNullWithoutAWindow) {
  LogCapture capture;
  EXPECT_TRUE(call(cmd_get_focused_app, "get_focused_app")->is_null());
  EXPECT_TRUE(call(cmd_get_focused_window_title_cmd, "get_focused_window_title_cmd")->is_null());
  EXPECT_EQ(find_record(capture, "Queried foreground focused application")->field("focused_app"), "None");

  fake::set_foreground_process(platform::ForegroundProcess{"C:\\Apps\\Code.exe", "Code.exe"});
  fake::set_foreground_window_title("  main.cpp - Editor \n");
  EXPECT_EQ(*call(cmd_get_focused_app, "get_focused_app"), "Code.exe");
  EXPECT_EQ(*call(cmd_get_focused_window_title_cmd, "get_focused_window_title_cmd"), "main.cpp - Editor");
  EXPECT_EQ(find_record(capture, "Queried foreground window title")->level, LogLevel::Debug);

  fake::set_foreground_window_title("   ");
  EXPECT_EQ(foreground_window_title(), std::nullopt);
}

TEST_F(Profiles, SavingAnAppProfileReplacesInPlaceOrAppends) {
  LogCapture capture;
  const json vscode = {{"id", "preset-vscode"}, {"name", "VS Code"}, {"exe_pattern", "code.exe"}, {"enabled", false}};
  ASSERT_TRUE(call(cmd_save_app_profile, "save_app_profile", {{"profile", vscode}}));
  const json kitty = json::array({"kitty", "Kitty", "kitty", true, nullptr, "type_keys"});
  ASSERT_TRUE(call(cmd_save_app_profile, "save_app_profile", {{"profile", kitty}}));

  const auto profiles = current().app_profiles;
  ASSERT_EQ(profiles.size(), 6u);
  AppProfile replaced = profile("preset-vscode", "code.exe", false);
  replaced.name = "VS Code";
  EXPECT_EQ(profiles[0], replaced);  // options the argument left out are now absent
  EXPECT_EQ(profiles[5].id, "kitty");
  EXPECT_EQ(profiles[5].injection_method, "type_keys");
  EXPECT_EQ(saved()->app_profiles, profiles);
  auto updated = find_record(capture, "Updated existing app profile");
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->field("name"), "VS Code");
  EXPECT_EQ(find_record(capture, "Added new app profile")->field("id"), "kitty");
}

TEST_F(Profiles, ProfileArgumentsFollowTheRecordRules) {
  auto missing = call(cmd_save_app_profile, "save_app_profile",
                      {{"profile", {{"id", "a"}, {"name", "A"}, {"enabled", true}}}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "invalid args `profile` for command `save_app_profile`: missing field `exe_pattern`");
  auto cleanup = call(cmd_save_cleanup_profile, "save_cleanup_profile",
                      {{"profile", {{"id", "c"}, {"name", "C"}, {"icon", "I"}, {"prompt_instructions", "p"}, {"enabled", true}}}});
  ASSERT_FALSE(cleanup);
  EXPECT_EQ(cleanup.error(), "invalid args `profile` for command `save_cleanup_profile`: missing field `is_builtin`");
  auto active = call(cmd_set_active_cleanup_profile, "set_active_cleanup_profile", {{"profileId", 5}});
  ASSERT_FALSE(active);
  EXPECT_EQ(active.error(),
            "invalid args `profileId` for command `set_active_cleanup_profile`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(current(), default_settings());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(Profiles, DeletingUnknownIdsStillLogsAndSaves) {
  LogCapture capture;
  ASSERT_TRUE(call(cmd_delete_app_profile, "delete_app_profile", {{"id", "nope"}}));
  ASSERT_TRUE(call(cmd_delete_cleanup_profile, "delete_cleanup_profile", {{"id", "nope"}}));
  EXPECT_TRUE(find_record(capture, "Deleted app profile"));
  EXPECT_TRUE(find_record(capture, "Deleted cleanup profile"));
  EXPECT_EQ(saved(), default_settings());

  ASSERT_TRUE(call(cmd_delete_app_profile, "delete_app_profile", {{"id", "preset-slack"}}));
  EXPECT_EQ(saved()->app_profiles.size(), 4u);
}

TEST_F(Profiles, ABuiltInCleanupProfileCanBeReplacedAndDeleted) {
  const json verbatim = {{"id", "profile-verbatim"}, {"name", "Mine"},   {"icon", "Star"},
                         {"prompt_instructions", "p"}, {"hotkey", "Ctrl+Alt+V"}, {"is_builtin", false},
                         {"enabled", true}};
  ASSERT_TRUE(call(cmd_save_cleanup_profile, "save_cleanup_profile", {{"profile", verbatim}}));
  const auto saved_profile = saved()->cleanup_profiles[3];
  EXPECT_FALSE(saved_profile.is_builtin);
  EXPECT_EQ(saved_profile.hotkey, "Ctrl+Alt+V");

  ASSERT_TRUE(call(cmd_delete_cleanup_profile, "delete_cleanup_profile", {{"id", "profile-email"}}));
  EXPECT_EQ(saved()->cleanup_profiles.size(), 3u);
  EXPECT_EQ(saved()->cleanup_profiles[0].id, "profile-bug");
}

TEST_F(Profiles, DeletingTheActiveCleanupProfileClearsTheChoice) {
  ASSERT_TRUE(call(cmd_set_active_cleanup_profile, "set_active_cleanup_profile", {{"profileId", "profile-bug"}}));
  ASSERT_TRUE(call(cmd_delete_cleanup_profile, "delete_cleanup_profile", {{"id", "profile-email"}}));
  EXPECT_EQ(saved()->active_profile_id, "profile-bug");
  ASSERT_TRUE(call(cmd_delete_cleanup_profile, "delete_cleanup_profile", {{"id", "profile-bug"}}));
  EXPECT_EQ(saved()->active_profile_id, std::nullopt);
}

TEST_F(Profiles, TheActiveCleanupProfileIsStoredAsGiven) {
  LogCapture capture;
  ASSERT_TRUE(call(cmd_set_active_cleanup_profile, "set_active_cleanup_profile", {{"profileId", "no-such-profile"}}));
  EXPECT_EQ(saved()->active_profile_id, "no-such-profile");
  EXPECT_EQ(find_record(capture, "Updated active cleanup profile")->field("active_profile"), R"(Some("no-such-profile"))");
  ASSERT_TRUE(call(cmd_set_active_cleanup_profile, "set_active_cleanup_profile", {{"profileId", nullptr}}));
  EXPECT_EQ(current().active_profile_id, std::nullopt);
  ASSERT_TRUE(call(cmd_set_active_cleanup_profile, "set_active_cleanup_profile", {{"profileId", "x"}}));
  ASSERT_TRUE(call(cmd_set_active_cleanup_profile, "set_active_cleanup_profile"));
  EXPECT_EQ(saved()->active_profile_id, std::nullopt);
}

TEST_F(Profiles, APoisonedLockRefusesTheListCommands) {
  poison_settings_lock();
  for (const auto& binding : profiles_commands()) {
    if (binding.ready != settings_state_registered) continue;
    SCOPED_TRACE(binding.name);
    const json args = {{"id", "x"},
                       {"profileId", "x"},
                       {"profile", {{"id", "x"}, {"name", "X"}, {"exe_pattern", "x"}, {"icon", "I"},
                                    {"prompt_instructions", "p"}, {"is_builtin", false}, {"enabled", true}}}};
    EXPECT_EQ(call(binding.run, binding.name, args).error(), kSettingsLockError);
  }
}

TEST(ProfileOverride, ClearEmptiesTheSlotUnlessPoisoned) {
  clear_profile_override();
  EXPECT_EQ(**profile_override_slot().read(), std::nullopt);
  **profile_override_slot().write() = "profile-bug";
  clear_profile_override();
  EXPECT_EQ(**profile_override_slot().read(), std::nullopt);

  **profile_override_slot().write() = "profile-bug";
  try {
    auto guard = profile_override_slot().write();
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  clear_profile_override();
  {
    auto poisoned = profile_override_slot().read();
    ASSERT_FALSE(poisoned);
    EXPECT_EQ(*poisoned.error().get_ref(), "profile-bug");
  }
  profile_override_slot().clear_poison();
  clear_profile_override();
}

}  // namespace
}  // namespace kavel
