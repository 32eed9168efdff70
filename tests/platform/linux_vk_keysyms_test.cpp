// The virtual-key/keysym table that key synthesis, the global shortcuts and the keyboard hook
// share. Pure lookups: no X display needed.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/linux/vk_keysyms.h"

namespace {

using kavel::platform::keysym_of_virtual_key;
using kavel::platform::virtual_key_of_keysym;

struct Pair {
  const char* label;
  std::uint16_t vk;
  KeySym keysym;
};

TEST(VkKeysyms, KeysAreSentAndReadAsTheSamePair) {
  const Pair cases[] = {
      {"A", 'A', XK_a},
      {"Z", 'Z', XK_z},
      {"0", '0', XK_0},
      {"9", '9', XK_9},
      {"F1", 0x70, XK_F1},
      {"F12", 0x7B, XK_F12},
      {"F24", 0x87, XK_F24},
      {"Backspace", 0x08, XK_BackSpace},
      {"Tab", 0x09, XK_Tab},
      {"Enter", 0x0D, XK_Return},
      {"Pause", 0x13, XK_Pause},
      {"Caps Lock", 0x14, XK_Caps_Lock},
      {"Escape", 0x1B, XK_Escape},
      {"Space", 0x20, XK_space},
      {"Page Up", 0x21, XK_Prior},
      {"Page Down", 0x22, XK_Next},
      {"End", 0x23, XK_End},
      {"Home", 0x24, XK_Home},
      {"Left", 0x25, XK_Left},
      {"Up", 0x26, XK_Up},
      {"Right", 0x27, XK_Right},
      {"Down", 0x28, XK_Down},
      {"Print Screen", 0x2C, XK_Print},
      {"Insert", 0x2D, XK_Insert},
      {"Delete", 0x2E, XK_Delete},
      {"left Super", 0x5B, XK_Super_L},
      {"right Super", 0x5C, XK_Super_R},
      {"Num Lock", 0x90, XK_Num_Lock},
      {"Scroll Lock", 0x91, XK_Scroll_Lock},
      {"left Shift", 0xA0, XK_Shift_L},
      {"right Shift", 0xA1, XK_Shift_R},
      {"left Ctrl", 0xA2, XK_Control_L},
      {"right Ctrl", 0xA3, XK_Control_R},
      {"left Alt", 0xA4, XK_Alt_L},
      {"right Alt", 0xA5, XK_Alt_R},
      {"media play/pause", 0xB3, XF86XK_AudioPlay},
      {"; :", 0xBA, XK_semicolon},
      {"= +", 0xBB, XK_equal},
      {", <", 0xBC, XK_comma},
      {"- _", 0xBD, XK_minus},
      {". >", 0xBE, XK_period},
      {"/ ?", 0xBF, XK_slash},
      {"` ~", 0xC0, XK_grave},
      {"[ {", 0xDB, XK_bracketleft},
      {"\\ |", 0xDC, XK_backslash},
      {"] }", 0xDD, XK_bracketright},
      {"' \"", 0xDE, XK_apostrophe},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(keysym_of_virtual_key(c.vk), c.keysym);
    EXPECT_EQ(virtual_key_of_keysym(c.keysym), c.vk);
  }
}

TEST(VkKeysyms, OneWayPairs) {
  // Generic modifier codes are sent as the left key; the key reads back as its side code.
  const Pair sent_only[] = {
      {"Shift", 0x10, XK_Shift_L},
      {"Ctrl", 0x11, XK_Control_L},
      {"Alt", 0x12, XK_Alt_L},
  };
  for (const Pair& c : sent_only) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(keysym_of_virtual_key(c.vk), c.keysym);
    EXPECT_NE(virtual_key_of_keysym(c.keysym), c.vk);
  }
  // Other keysyms a key may carry read as its code; the code is still sent as its own keysym.
  const Pair read_only[] = {
      {"keypad Enter", 0x0D, XK_KP_Enter},
      {"Shift+Tab", 0x09, XK_ISO_Left_Tab},
      {"AltGr", 0xA5, XK_ISO_Level3_Shift},
      {"Meta", 0xA4, XK_Meta_L},
      {"capital A", 'A', XK_A},
      {"capital Z", 'Z', XK_Z},
  };
  for (const Pair& c : read_only) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(virtual_key_of_keysym(c.keysym), c.vk);
    EXPECT_NE(keysym_of_virtual_key(c.vk), c.keysym);
  }
}

TEST(VkKeysyms, KeysOutsideTheTableHaveNoPartner) {
  // Numpad digits and operators have codes of their own (0x60-0x6F) that are not in the table.
  for (std::uint16_t vk : {0x00, 0x60, 0x69, 0x6A, 0x6F, 0x88, 0xFF, 0xFFFF}) {
    SCOPED_TRACE(vk);
    EXPECT_EQ(keysym_of_virtual_key(vk), static_cast<KeySym>(NoSymbol));
  }
  // Keysyms just outside the computed ranges, and keypad keys, which must not read as the main
  // row's digits or arrows.
  for (KeySym keysym : {static_cast<KeySym>(NoSymbol), static_cast<KeySym>(XK_F25), static_cast<KeySym>(XK_exclam),
                        static_cast<KeySym>(XK_colon), static_cast<KeySym>(XK_at),
                        static_cast<KeySym>(XK_braceleft), static_cast<KeySym>(XK_KP_1),
                        static_cast<KeySym>(XK_KP_Home), static_cast<KeySym>(XK_KP_Add)}) {
    SCOPED_TRACE(keysym);
    EXPECT_EQ(virtual_key_of_keysym(keysym), 0);
  }
}

TEST(VkKeysyms, EverySentKeyReadsBackAsItsCodeOrItsLeftSide) {
  for (unsigned vk = 0; vk <= 0xFF; ++vk) {
    const KeySym keysym = keysym_of_virtual_key(static_cast<std::uint16_t>(vk));
    if (keysym == NoSymbol) continue;
    SCOPED_TRACE(vk);
    const std::uint16_t read = virtual_key_of_keysym(keysym);
    switch (vk) {
      case 0x10: EXPECT_EQ(read, 0xA0); break;
      case 0x11: EXPECT_EQ(read, 0xA2); break;
      case 0x12: EXPECT_EQ(read, 0xA4); break;
      default: EXPECT_EQ(read, vk);
    }
  }
}

}  // namespace
