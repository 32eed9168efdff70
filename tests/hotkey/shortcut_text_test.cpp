// Shortcut texts: the normalisation, the hook's virtual-key codes and the service's parser.
#include <gtest/gtest.h>

#include "hotkey/internal/shortcut_text.h"
#include "platform/global_shortcuts.h"

namespace kavel {
namespace {

TEST(ShortcutText, NormalizesTheCommonSpellings) {
  const std::pair<const char*, const char*> cases[] = {
      {" ctrl + alt + space ", "Ctrl+Alt+space"},
      {"WIN+caps", "Super+CapsLock"},
      {"Control+Shift+spacebar", "Ctrl+Shift+Space"},
      {"Ctrl++A", "Ctrl++A"},
      {"", ""},
      {"cmd+Enter", "cmd+Enter"},
  };
  for (const auto& [text, normalized] : cases) EXPECT_EQ(normalize_shortcut(text), normalized) << text;
}

TEST(ShortcutText, ParsesVirtualKeyCodesInTextOrder) {
  struct Case {
    const char* text;
    std::vector<std::uint32_t> codes;
  };
  const Case cases[] = {
      {"Ctrl+Alt+Space", {0x11, 0x12, 0x20}},
      {"super+f13", {0x5B, 0x7C}},
      {"Ctrl+F05", {0x11, 0x74}},
      {"Ctrl++A", {0x11, 0x41}},
      {"a", {0x41}},
      {"F", {0x46}},
      {"Ctrl+Control+A", {0x11, 0x41}},
      {"Shift+/", {0x10, 0xBF}},
      {"Meta+Esc", {0x5B, 0x1B}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shortcut_vks(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(std::vector<std::uint32_t>(parsed->view().begin(), parsed->view().end()), c.codes) << c.text;
  }
}

TEST(ShortcutText, RejectsWhatTheHookCannotMatch) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "No keys specified in shortcut"},
      {" + ", "No keys specified in shortcut"},
      {"Ctrl+Alt+Shift+A", "A shortcut can have at most 3 keys"},
      {"Ctrl+Ctrl+Ctrl+Ctrl", "A shortcut can have at most 3 keys"},
      {"Ctrl+Home", "Unrecognized key 'Home' in shortcut 'Ctrl+Home'"},
      {"Ctrl+ F25 ", "Unrecognized key 'F25' in shortcut 'Ctrl+ F25 '"},
      {"Alt+f0", "Unrecognized key 'f0' in shortcut 'Alt+f0'"},
      {"Ctrl+é", "Unrecognized key 'é' in shortcut 'Ctrl+é'"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(parse_shortcut_vks(text).error(), error) << text;
}

TEST(ServiceShortcutParser, TakesModifiersAndExactlyOneKey) {
  using platform::Shortcut;
  const std::pair<const char*, Shortcut> parsed[] = {
      {"Ctrl+Alt+Space", {platform::kModCtrl | platform::kModAlt, 0x20}},
      {"super+F13", {platform::kModSuper, 0x7C}},
      {"Shift+/", {platform::kModShift, 0xBF}},
      {"Ctrl+Alt+T", {platform::kModCtrl | platform::kModAlt, 'T'}},
      {"Ctrl+Home", {platform::kModCtrl, 0x24}},
  };
  for (const auto& [text, shortcut] : parsed) {
    auto result = platform::parse_shortcut(text);
    ASSERT_TRUE(result) << text << ": " << result.error();
    EXPECT_EQ(*result, shortcut) << text;
  }
  for (const char* text : {"Ctrl+Super", "Ctrl+A+B", "Ctrl++A", "Ctrl+Bogus", ""}) {
    EXPECT_FALSE(platform::parse_shortcut(text)) << text;
  }
}

}  // namespace
}  // namespace kavel
