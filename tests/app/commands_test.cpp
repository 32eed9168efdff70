#include "app/internal/commands.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <regex>
#include <set>
#include <string>

#include "audio/internal/state.h"
#include "core/threads.h"
#include "history/history.h"
#include "hotkey/hotkey.h"
#include "llm/llm.h"
#include "platform/fake/control.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "support/files.h"

namespace {

namespace fake = kavel::platform::fake;
using nlohmann::json;

// Delivers one call and returns its reply with the name of the thread that sent it.
struct Answer {
  bool taken = false;
  std::optional<kavel::platform::IpcReply> reply;
  std::string reply_thread;
};

Answer call(std::string command, kavel::IpcPayload payload) {
  std::promise<std::pair<kavel::platform::IpcReply, std::string>> replied;
  auto future = replied.get_future();
  kavel::platform::Invocation invocation{command, std::move(payload), [&replied](kavel::platform::IpcReply r) {
                                           replied.set_value({std::move(r), kavel::current_thread_name()});
                                         }};
  Answer answer;
  answer.taken = kavel::dispatch_invoke(invocation);
  if (answer.taken) {
    auto [reply, thread] = future.get();
    answer.reply = std::move(reply);
    answer.reply_thread = thread;
  }
  return answer;
}

// The settings state is registered as at start-up (once per process), so the settings commands
// run; without a configuration folder their saves fail, which these tests do not look at.
class Dispatcher : public testing::Test {
 protected:
  Dispatcher() {
    fake::reset_all();
    kavel::register_settings_state(kavel::default_settings());
  }
  ~Dispatcher() override { fake::reset_all(); }
};

TEST_F(Dispatcher, KnowsAllCommandsOnceEachWithinTheNameLengths) {
  const auto names = kavel::command_names();
  EXPECT_EQ(names.size(), 119u);
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  for (const auto name : names) {
    EXPECT_GE(name.size(), 8u) << name;
    EXPECT_LE(name.size(), 41u) << name;
  }
  EXPECT_EQ(names.front(), "show_settings");
}

// The front end's command module calls only names the dispatcher knows; the shell's own
// "plugin:" commands are answered by the window instead.
TEST_F(Dispatcher, KnowsEveryCommandTheFrontEndCalls) {
  const std::string source = kavel::test::read_file_text(KAVEL_FRONTEND_COMMANDS);
  const std::regex invoke(R"(invoke\(\s*["']([^"']+)["'])");
  const auto names = kavel::command_names();
  std::size_t called = 0;
  for (std::sregex_iterator it(source.begin(), source.end(), invoke), end; it != end; ++it) {
    const std::string name = (*it)[1];
    if (name.starts_with("plugin:")) continue;
    ++called;
    EXPECT_NE(std::ranges::find(names, name), names.end()) << name;
  }
  EXPECT_GT(called, 50u) << "the command module's calls were not found";
}

TEST_F(Dispatcher, OnlyTheExactWholeNameIsACommand) {
  for (const char* name : {"Show_settings", "show_settings ", " show_settings", "show_setting", "show_settingss",
                           "plugin:window|show", "", "get_mcp_server_info_and_more_than_41_bytes_long"}) {
    const Answer answer = call(name, json::object());
    EXPECT_FALSE(answer.taken) << name;
  }
}

struct ArgumentCase {
  const char* label;
  const char* command;
  kavel::IpcPayload payload;
  const char* error;
};

class ArgumentErrors : public Dispatcher, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentErrors, RejectTheCallWithTheFirstBadArgument) {
  const Answer answer = call(GetParam().command, GetParam().payload);
  ASSERT_TRUE(answer.taken);
  ASSERT_FALSE(*answer.reply);
  EXPECT_EQ(answer.reply->error(), json(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ArgumentErrors,
    testing::Values(
        ArgumentCase{
            "missing_key", "update_sound_cues", json::object(),
            "invalid args `enabled` for command `update_sound_cues`: command update_sound_cues missing required key "
            "enabled"},
        ArgumentCase{"null_for_required", "update_sound_cues", json{{"enabled", nullptr}},
                     "invalid args `enabled` for command `update_sound_cues`: invalid type: null, expected a boolean"},
        ArgumentCase{"string_for_boolean", "update_sound_cues", json{{"enabled", "yes"}},
                     "invalid args `enabled` for command `update_sound_cues`: invalid type: string \"yes\", expected a "
                     "boolean"},
        ArgumentCase{
            "arguments_not_an_object", "update_sound_cues", json::array({true}),
            "invalid args `enabled` for command `update_sound_cues`: command update_sound_cues missing required key "
            "enabled"},
        ArgumentCase{"bytes_payload", "delete_model", kavel::IpcBytes{{1, 2, 3}},
                     "invalid args `modelId` for command `delete_model`: command delete_model expected a value for key "
                     "modelId but the IPC call used a bytes payload"},
        ArgumentCase{"unknown_variant", "update_dictation_mode", json{{"mode", "Toggle"}},
                     "invalid args `mode` for command `update_dictation_mode`: unknown variant `Toggle`, expected "
                     "`hold_to_talk` or `toggle`"},
        ArgumentCase{"unknown_method", "update_injection_method", json{{"method", "paste"}},
                     "invalid args `method` for command `update_injection_method`: unknown variant `paste`, expected "
                     "`clipboard` or `type_keys`"},
        // Read in table order: the good first flag passes, the missing second one is reported.
        ArgumentCase{
            "first_bad_in_order", "update_cleanup_toggles",
            json{{"removeFillerWords", true}, {"collapseRepeatedWords", 3}},
            "invalid args `autoCapitalize` for command `update_cleanup_toggles`: command update_cleanup_toggles "
            "missing required key autoCapitalize"},
        ArgumentCase{
            "negative_integer", "update_idle_timeout", json{{"seconds", -5}},
            "invalid args `seconds` for command `update_idle_timeout`: invalid value: integer `-5`, expected u64"},
        ArgumentCase{
            "numbers_array", "trigger_transcribe_audio", json{{"samples", json::array({0.5, "x"})}},
            "invalid args `samples` for command `trigger_transcribe_audio`: invalid type: string \"x\", expected "
            "f32"},
        ArgumentCase{
            "strings_array", "queue_audio_files", json{{"filePaths", "a.wav"}},
            "invalid args `filePaths` for command `queue_audio_files`: invalid type: string \"a.wav\", expected a "
            "sequence"},
        ArgumentCase{"optional_number", "update_whisper_mode", json{{"enabled", true}, {"sensitivity", "high"}},
                     "invalid args `sensitivity` for command `update_whisper_mode`: invalid type: string \"high\", "
                     "expected f32"},
        ArgumentCase{
            "record_not_object", "save_app_profile", json{{"profile", "p1"}},
            "invalid args `profile` for command `save_app_profile`: invalid type: string \"p1\", expected struct "
            "AppProfile"},
        // Records in their array form: the record reader's own texts.
        ArgumentCase{"app_profile_array_short", "save_app_profile", json{{"profile", json::array({"a", "A"})}},
                     "invalid args `profile` for command `save_app_profile`: invalid length 2, expected struct "
                     "AppProfile with 10 elements"},
        ArgumentCase{"app_profile_array_bad_member", "save_app_profile",
                     json{{"profile", json::array({"a", "A", "a.exe", "yes"})}},
                     "invalid args `profile` for command `save_app_profile`: invalid type: string \"yes\", expected "
                     "a boolean"},
        ArgumentCase{"app_profile_array_long", "save_app_profile",
                     json{{"profile", json::array({"a", "A", "a.exe", true, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, "extra"})}},
                     "invalid args `profile` for command `save_app_profile`: invalid length 11, expected fewer "
                     "elements in array"},
        ArgumentCase{"cleanup_profile_array_short", "save_cleanup_profile",
                     json{{"profile", json::array({"c", "C", "icon", "prompt", nullptr})}},
                     "invalid args `profile` for command `save_cleanup_profile`: invalid length 5, expected struct "
                     "CleanupProfile with 7 elements"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

struct RecordArgumentCase {
  const char* label;
  const char* command;
  json profile;
  const char* id;  // of the profile that must now be in the settings
};

class RecordArguments : public Dispatcher, public testing::WithParamInterface<RecordArgumentCase> {};

// The dispatcher reads a record argument with the record's own reader before the command runs,
// so both forms of the record reach the command.
TEST_P(RecordArguments, ReachTheCommandInBothForms) {
  const Answer answer = call(GetParam().command, json{{"profile", GetParam().profile}});
  ASSERT_TRUE(answer.taken);
  if (!*answer.reply) {
    EXPECT_FALSE(answer.reply->error().get<std::string>().starts_with("invalid args")) << answer.reply->error();
  }
  const auto settings = kavel::settings_snapshot_or_none(kavel::find_settings_state());
  ASSERT_TRUE(settings);
  const auto has_id = [&](const auto& profiles) {
    return std::ranges::any_of(profiles, [&](const auto& p) { return p.id == GetParam().id; });
  };
  EXPECT_TRUE(has_id(settings->app_profiles) || has_id(settings->cleanup_profiles));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RecordArguments,
    testing::Values(
        RecordArgumentCase{"app_profile_object", "save_app_profile",
                           json{{"id", "obj"}, {"name", "Obj"}, {"exe_pattern", "obj.exe"}, {"enabled", true}}, "obj"},
        RecordArgumentCase{"app_profile_array_all_fields", "save_app_profile",
                           json::array({"all", "All", "all.exe", true, true, "type_keys", false, true, "formal", false}),
                           "all"},
        RecordArgumentCase{"app_profile_array_required_only", "save_app_profile",
                           json::array({"req", "Req", "req.exe", false}), "req"},
        RecordArgumentCase{"cleanup_profile_array", "save_cleanup_profile",
                           json::array({"cp", "CP", "icon", "Be brief", nullptr, false, true}), "cp"},
        RecordArgumentCase{"cleanup_profile_array_with_hotkey", "save_cleanup_profile",
                           json::array({"cp2", "CP2", "icon", "Be brief", "Ctrl+Alt+B", false, true}), "cp2"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(Dispatcher, TheShortcutCommandsAreBound) {
  EXPECT_EQ(call("cancel_dictation", json{{"unrelated", 1}}).reply->value(), json(nullptr));
  EXPECT_EQ(call("update_hotkey", json{{"newHotkey", 5}}).reply->error(),
            json("invalid args `newHotkey` for command `update_hotkey`: invalid type: integer `5`, expected a string"));
}

TEST_F(Dispatcher, RecordingCommandsNeedTheAudioStateThenRunOnIt) {
  EXPECT_EQ(call("stop_recording", json::object()).reply->error(),
            json("state for key `state` of command `stop_recording` is not registered"));
  kavel::register_audio_state();
  kavel::platform::fake::FakeCaptureDevice desk, headset;
  desk.name = "Desk";
  desk.is_default = true;
  headset.name = "Headset";
  kavel::platform::fake::set_capture_devices({desk, headset});
  EXPECT_EQ(call("list_input_devices", json::object()).reply->value().dump(),
            R"([{"name":"Desk","is_default":true},{"name":"Headset","is_default":false}])");
  EXPECT_EQ(call("start_recording", json{{"deviceName", 3}}).reply->error(),
            json("invalid args `deviceName` for command `start_recording`: invalid type: integer `3`, expected a string"));
  kavel::platform::fake::set_capture_devices({});
  EXPECT_EQ(call("start_recording", json::object()).reply->error(), json("No default input device available"));
  EXPECT_EQ(call("stop_recording", json::object()).reply->value(), json(nullptr));
  EXPECT_EQ(call("save_last_recording", json::object()).reply->error(), json("No recorded audio available to save"));
}

TEST_F(Dispatcher, EveryCommandOfTheSettingsHistoryAndProfilesModulesIsBound) {
  std::vector<kavel::CommandSpec> bindings;
  for (const auto table : {kavel::settings_commands(), kavel::history_commands(), kavel::profiles_commands(),
                           kavel::hotkey_commands(), kavel::llm_settings_commands()}) {
    bindings.insert(bindings.end(), table.begin(), table.end());
  }
  EXPECT_EQ(bindings.size(), 70u);
  for (const auto& binding : bindings) {
    const Answer answer = call(std::string(binding.name), json{{"id", 7}});
    ASSERT_TRUE(answer.taken) << binding.name;
    if (!*answer.reply) {
      EXPECT_THAT(answer.reply->error().dump(), testing::Not(testing::HasSubstr("not available")));
    }
  }
}

TEST_F(Dispatcher, SettingsCommandsGetTheRegisteredState) {
  const Answer answer = call("get_settings", json::object());
  ASSERT_TRUE(answer.taken);
  ASSERT_TRUE(*answer.reply) << answer.reply->error();
  ASSERT_TRUE(answer.reply->value().is_object());
  EXPECT_EQ(answer.reply->value().begin().key(), "hotkey");  // the record's own key order
  EXPECT_EQ(answer.reply->value().size(), 68u);
}

TEST_F(Dispatcher, SynchronousCommandsReplyOnTheCallingThreadAndIgnoreUnknownMembers) {
  fake::add_window("settings");
  const Answer answer = call("show_settings", json{{"unrelated", true}});
  ASSERT_TRUE(answer.taken);
  ASSERT_TRUE(*answer.reply);
  EXPECT_TRUE(answer.reply->value().is_null());
  EXPECT_EQ(answer.reply_thread, kavel::current_thread_name());
  EXPECT_TRUE(fake::window_state("settings")->visible);
}

TEST_F(Dispatcher, AsynchronousCommandsReplyFromTheAsyncPoolErrorsIncluded) {
  for (const auto& args : {json{{"url", "kavel://auth?code=a"}}, json::object()}) {
    const Answer answer = call("handle_deep_link", args);
    ASSERT_TRUE(answer.taken);
    EXPECT_EQ(answer.reply_thread, "kavel-async-worker");
    EXPECT_FALSE(*answer.reply);
  }
  const Answer missing = call("store_auth_tokens", json{{"idToken", "t"}});
  EXPECT_EQ(
      missing.reply->error(),
      json("invalid args `refreshToken` for command `store_auth_tokens`: command store_auth_tokens missing required "
           "key refreshToken"));
}

}  // namespace
