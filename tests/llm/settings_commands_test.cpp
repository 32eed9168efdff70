// update_smart_cleanup: the switch and the tone.
#include <gtest/gtest.h>

#include "core/log.h"
#include "llm/llm.h"
#include "settings/settings_fixture.h"

namespace kavel {
namespace {

class SmartCleanup : public test::SettingsFixture {};

TEST_F(SmartCleanup, StoresTheSwitchAndAGivenTone) {
  struct Case {
    nlohmann::json args;
    bool enabled;
    const char* tone;
  };
  const Case cases[] = {
      {{{"enabled", true}}, true, "natural"},
      {{{"enabled", true}, {"tone", "formal"}}, true, "formal"},
      {{{"enabled", false}, {"tone", nullptr}}, false, "formal"},  // no tone keeps the last one
      {{{"enabled", false}, {"tone", "casual"}}, false, "casual"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    LogCapture capture;
    auto reply = call_named(llm_settings_commands(), "update_smart_cleanup", c.args);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE(reply->is_null());
    EXPECT_EQ(current().smart_cleanup_enabled, c.enabled);
    EXPECT_EQ(current().smart_cleanup_tone, c.tone);
    EXPECT_EQ(saved(), current());
    auto record = test::find_record(capture, "Updated smart cleanup preference");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->target, kSettingsLogTarget);
    EXPECT_EQ(record->field("smart_cleanup"), c.enabled ? "true" : "false");
    EXPECT_EQ(record->field("tone"), c.tone);
  }
}

TEST_F(SmartCleanup, AnUnreadableArgumentChangesNothing) {
  EXPECT_EQ(call_named(llm_settings_commands(), "update_smart_cleanup", {{"enabled", true}, {"tone", 1}}).error(),
            "invalid args `tone` for command `update_smart_cleanup`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(current(), default_settings());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

}  // namespace
}  // namespace kavel
