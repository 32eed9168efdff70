// Key synthesis on the fake keyboard: the batches each operation sends, the modifier releases
// around them, and the error texts when the system takes fewer events than sent.
#include <gtest/gtest.h>

#include <functional>

#include "inject/inject.h"
#include "platform/fake/control.h"

namespace {

using namespace kavel;
using platform::KeyInput;
namespace fake = platform::fake;

KeyInput down(std::uint16_t vk) { return {vk, 0, false}; }
KeyInput up(std::uint16_t vk) { return {vk, 0, true}; }

const std::vector<KeyInput> kModifierReleases = {up(0x11), up(0xA2), up(0xA3), up(0x12), up(0xA4), up(0xA5),
                                                 up(0x10), up(0xA0), up(0xA1), up(0x5B), up(0x5C)};

std::vector<KeyInput> ctrl(std::uint16_t key) { return {down(0x11), down(key), up(key), up(0x11)}; }

struct Combination {
  const char* name;
  std::function<KeyResult()> send;
  std::vector<KeyInput> events;
  bool releases_after;
  const char* error_when_none_taken;
};

class Keys : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_all(); }
};

TEST_F(Keys, FixedCombinationsSendTheirEventsBetweenModifierReleases) {
  const std::vector<Combination> table = {
      {"ctrl_v", send_ctrl_v, ctrl('V'), true, "SendInput sent 0 of 4 events for Ctrl+V"},
      {"ctrl_a", send_ctrl_a, ctrl('A'), true, "SendInput sent 0 of 4 events for Ctrl+A"},
      {"ctrl_c", send_ctrl_c, ctrl('C'), true, "SendInput sent 0 of 4 events for Ctrl+C"},
      {"ctrl_x", send_ctrl_x, ctrl('X'), true, "SendInput sent 0 of 4 events for Ctrl+X"},
      {"ctrl_y", send_ctrl_y, ctrl('Y'), true, "SendInput sent 0 of 4 events for Ctrl+Y"},
      {"ctrl_z", send_ctrl_z, ctrl('Z'), false, "SendInput sent 0 of 4 events for Ctrl+Z"},
      {"enter", send_enter, {down(0x0D), up(0x0D)}, false, "SendInput sent 0 of 2 events for Enter"},
      {"tab", send_tab, {down(0x09), up(0x09)}, false, "SendInput sent 0 of 2 events for Tab"},
      {"escape", send_escape, {down(0x1B), up(0x1B)}, false, "SendInput failed for Escape key"},
      {"ctrl_s", send_ctrl_s, ctrl('S'), false, "SendInput failed for Ctrl+S"},
      {"ctrl_f", send_ctrl_f, ctrl('F'), false, "SendInput failed for Ctrl+F"},
      {"ctrl_t", send_ctrl_t, ctrl('T'), false, "SendInput failed for Ctrl+T"},
      {"ctrl_w", send_ctrl_w, ctrl('W'), false, "SendInput failed for Ctrl+W"},
      {"ctrl_backspace", send_ctrl_backspace, ctrl(0x08), false, "SendInput sent 0 of 4 events"},
      {"delete_line", send_delete_line,
       {down(0x23), up(0x23), down(0x10), down(0x24), up(0x24), up(0x10), down(0x08), up(0x08)}, false,
       "SendInput sent 0 of 8 events"},
      {"select_line", send_select_line, {down(0x24), up(0x24), down(0x10), down(0x23), up(0x23), up(0x10)}, false,
       "SendInput sent 0 of 6 events"},
      {"select_word_left", send_select_word_left,
       {down(0x11), down(0x10), down(0x25), up(0x25), up(0x10), up(0x11)}, false, "SendInput sent 0 of 6 events"},
      {"home", send_home, {down(0x24), up(0x24)}, false, "SendInput sent 0 of 2 events"},
      {"end", send_end, {down(0x23), up(0x23)}, false, "SendInput sent 0 of 2 events"},
      {"ctrl_home", send_ctrl_home, ctrl(0x24), false, "SendInput sent 0 of 4 events"},
      {"ctrl_end", send_ctrl_end, ctrl(0x23), false, "SendInput sent 0 of 4 events"},
  };
  for (const Combination& c : table) {
    SCOPED_TRACE(c.name);
    fake::reset_keyboard();
    ASSERT_TRUE(c.send());
    std::vector<std::vector<KeyInput>> expected = {kModifierReleases, c.events};
    if (c.releases_after) expected.push_back(kModifierReleases);
    EXPECT_EQ(fake::key_batches(), expected);

    fake::reset_keyboard();
    fake::script_inserted_counts({11, 0});
    const KeyResult failed = c.send();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), c.error_when_none_taken);
    // The second release still follows a failed send; no other compensation.
    EXPECT_EQ(fake::key_batches().size(), c.releases_after ? 3u : 2u);
  }
}

TEST_F(Keys, BackspacesAreOneBatchWithoutACap) {
  ASSERT_TRUE(send_backspaces(0));
  EXPECT_EQ(fake::key_batches(), (std::vector<std::vector<KeyInput>>{kModifierReleases}));

  fake::reset_keyboard();
  ASSERT_TRUE(send_backspaces(600));
  const auto batches = fake::key_batches();
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(batches[1].size(), 1200u);
  EXPECT_EQ(batches[1][0], down(0x08));
  EXPECT_EQ(batches[1][1199], up(0x08));

  fake::script_inserted_counts({11, 3});
  const KeyResult partial = send_backspaces(2);
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error(), "SendInput sent 3 of 4 events for Backspace");
}

TEST_F(Keys, UnicodeTypingSendsEachUtf16UnitPressedAndReleased) {
  ASSERT_TRUE(type_unicode_text("a😀\n"));
  const auto batches = fake::key_batches();
  ASSERT_EQ(batches.size(), 2u);
  const std::vector<KeyInput> expected = {{0, 0x61, false},   {0, 0x61, true},   {0, 0xD83D, false}, {0, 0xD83D, true},
                                          {0, 0xDE00, false}, {0, 0xDE00, true}, {0, 0x0A, false},   {0, 0x0A, true}};
  EXPECT_EQ(batches[1], expected);

  fake::reset_keyboard();
  ASSERT_TRUE(type_unicode_text(""));
  EXPECT_EQ(fake::key_batches().size(), 1u);

  fake::script_inserted_counts({11, 2});
  const KeyResult partial = type_unicode_text("a😀");
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error(), "SendInput sent 2 of 6 unicode keystrokes");
}

TEST_F(Keys, MediaKeyAfterTheReleases) {
  send_media_play_pause();
  EXPECT_EQ(fake::key_batches(),
            (std::vector<std::vector<KeyInput>>{kModifierReleases, {down(0xB3), up(0xB3)}}));
}

}  // namespace
