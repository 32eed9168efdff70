// update_transform_hotkey: stored, logged and saved.
#include <gtest/gtest.h>

#include "core/log.h"
#include "hotkey/hotkey.h"
#include "settings/settings_fixture.h"

namespace kavel {
namespace {

class TransformHotkey : public test::SettingsFixture {};

TEST_F(TransformHotkey, IsStoredLoggedAndSaved) {
  struct Case {
    nlohmann::json args;
    std::optional<std::string> stored;
    const char* logged;
  };
  const Case cases[] = {
      {{{"hotkey", "not a shortcut"}}, "not a shortcut", R"(Some("not a shortcut"))"},
      {nlohmann::json::object(), std::nullopt, "None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    LogCapture capture;
    auto reply = call_named(hotkey_commands(), "update_transform_hotkey", c.args);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE(reply->is_null());
    EXPECT_EQ(current().transform_hotkey, c.stored);
    EXPECT_EQ(saved()->transform_hotkey, c.stored);
    auto record = test::find_record(capture, "Updated transform selection hotkey");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->target, kSettingsLogTarget);
    EXPECT_EQ(record->field("transform_hotkey"), c.logged);
  }
}

TEST_F(TransformHotkey, AnUnreadableArgumentOrAPoisonedLockChangesNothing) {
  EXPECT_EQ(call_named(hotkey_commands(), "update_transform_hotkey", {{"hotkey", 5}}).error(),
            "invalid args `hotkey` for command `update_transform_hotkey`: invalid type: integer `5`, expected a string");
  poison_settings_lock();
  LogCapture capture;
  EXPECT_EQ(call_named(hotkey_commands(), "update_transform_hotkey", {{"hotkey", "Ctrl+T"}}).error(),
            kSettingsLockError);
  EXPECT_TRUE(capture.records().empty());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

}  // namespace
}  // namespace kavel
