#include "cleanup/internal/dev_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(DetectDevMode, MatchesDeveloperToolsByLowerCasedSubstring) {
  EXPECT_TRUE(kavel::is_dev_tool_executable("Code.exe"));
  EXPECT_TRUE(kavel::is_dev_tool_executable("myvscode.exe"));
  EXPECT_TRUE(kavel::is_dev_tool_executable("WindowsTerminal.exe"));
  EXPECT_TRUE(kavel::is_dev_tool_executable("NOTEPAD++.EXE"));
  EXPECT_FALSE(kavel::is_dev_tool_executable("notepad.exe"));
  EXPECT_FALSE(kavel::is_dev_tool_executable("code"));  // no ".exe": not an entry
  EXPECT_FALSE(kavel::is_dev_tool_executable(""));
}

TEST(DetectDevMode, CombinesTheSettingWithAutoDetection) {
  struct Case {
    bool enabled;
    bool auto_detect;
    std::optional<std::string> foreground;
    bool expected;
    int expected_lookups;
  };
  const Case cases[] = {
      {false, true, "Code.exe", true, 1},
      {false, true, "chrome.exe", false, 1},
      {false, true, std::nullopt, false, 1},
      {true, true, "chrome.exe", true, 1},
      {true, false, std::nullopt, true, 0},
      {false, false, "Code.exe", false, 0},  // auto-detection off: the focus is not asked for
  };
  for (const auto& c : cases) {
    int lookups = 0;
    const bool dev_mode = kavel::detect_dev_mode(c.enabled, c.auto_detect, [&] {
      ++lookups;
      return c.foreground;
    });
    EXPECT_EQ(dev_mode, c.expected);
    EXPECT_EQ(lookups, c.expected_lookups);
  }
}

}  // namespace
