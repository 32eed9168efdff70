#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/paths.h"
#include "platform/platform.h"
#include "support/env_guard.h"

namespace fs = std::filesystem;

namespace {

TEST(LinuxFolders, ConfigFolderFollowsAppdataThenXdgThenHome) {
  struct Case {
    const char* label;
    std::optional<std::string> appdata, xdg_config_home, home;
    fs::path expected;
  };
  const Case cases[] = {
      {"APPDATA wins", "/win/roaming", "/xdg", "/home/u", "/win/roaming/com.kavel.app"},
      {"empty APPDATA is still set", "", "/xdg", "/home/u", "com.kavel.app"},
      {"APPDATA not UTF-8 is ignored", "/bad\xFF", "/xdg", "/home/u", "/xdg/com.kavel.app"},
      {"XDG_CONFIG_HOME", std::nullopt, "/xdg", "/home/u", "/xdg/com.kavel.app"},
      {"relative XDG_CONFIG_HOME is ignored", std::nullopt, "rel/config", "/home/u",
       "/home/u/.config/com.kavel.app"},
      {"HOME", std::nullopt, std::nullopt, "/home/u", "/home/u/.config/com.kavel.app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EnvGuard env;
    env.set("APPDATA", c.appdata);
    env.set("XDG_CONFIG_HOME", c.xdg_config_home);
    env.set("HOME", c.home);
    auto folder = kavel::platform::app_config_dir();
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, c.expected);
  }
}

TEST(LinuxFolders, AppdataIsReportedOnlyWhenSetToUtf8) {
  EnvGuard env;
  env.set("APPDATA", std::nullopt);
  EXPECT_EQ(kavel::platform::appdata_dir(), std::nullopt);
  env.set("APPDATA", "/bad\xFF");
  EXPECT_EQ(kavel::platform::appdata_dir(), std::nullopt);
  env.set("APPDATA", "/tmp/roaming");
  EXPECT_EQ(kavel::platform::appdata_dir(), fs::path("/tmp/roaming"));
}

TEST(LinuxFolders, ResourceFolderIsTheExecutablesFolder) {
  auto exe = kavel::platform::executable_path();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(exe->filename(), "platform_linux_tests");
  EXPECT_EQ(kavel::platform::resource_dir().value(), exe->parent_path());
  EXPECT_EQ(kavel::platform::current_dir().value(), fs::current_path());
  EXPECT_STREQ(kavel::platform::layer_name(), "linux");
}

}  // namespace
