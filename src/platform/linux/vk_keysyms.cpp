#include "platform/linux/vk_keysyms.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace kavel::platform {
namespace {

// Which directions a row serves.
enum class Way : std::uint8_t {
  Both,      // the key's own keysym: sent for the code and read as it
  SendOnly,  // a generic modifier code, sent as its left key, which reads as its own side code
  ReadOnly,  // another keysym the same key may carry
};

struct VkKeysym {
  std::uint16_t virtual_key;
  KeySym keysym;
  Way way;
};

// Keys outside the letter, digit and function-key ranges (those are computed below).
constexpr std::array kKeys = std::to_array<VkKeysym>({
    {0x08, XK_BackSpace, Way::Both},
    {0x09, XK_Tab, Way::Both},
    {0x09, XK_ISO_Left_Tab, Way::ReadOnly},  // Shift+Tab
    {0x0D, XK_Return, Way::Both},
    {0x0D, XK_KP_Enter, Way::ReadOnly},  // Windows reports keypad Enter as Enter too
    {0x10, XK_Shift_L, Way::SendOnly},
    {0x11, XK_Control_L, Way::SendOnly},
    {0x12, XK_Alt_L, Way::SendOnly},
    {0x13, XK_Pause, Way::Both},
    {0x14, XK_Caps_Lock, Way::Both},
    {0x1B, XK_Escape, Way::Both},
    {0x20, XK_space, Way::Both},
    {0x21, XK_Prior, Way::Both},
    {0x22, XK_Next, Way::Both},
    {0x23, XK_End, Way::Both},
    {0x24, XK_Home, Way::Both},
    {0x25, XK_Left, Way::Both},
    {0x26, XK_Up, Way::Both},
    {0x27, XK_Right, Way::Both},
    {0x28, XK_Down, Way::Both},
    {0x2C, XK_Print, Way::Both},
    {0x2D, XK_Insert, Way::Both},
    {0x2E, XK_Delete, Way::Both},
    {0x5B, XK_Super_L, Way::Both},
    {0x5C, XK_Super_R, Way::Both},
    {0x90, XK_Num_Lock, Way::Both},
    {0x91, XK_Scroll_Lock, Way::Both},
    {0xA0, XK_Shift_L, Way::Both},
    {0xA1, XK_Shift_R, Way::Both},
    {0xA2, XK_Control_L, Way::Both},
    {0xA3, XK_Control_R, Way::Both},
    {0xA4, XK_Alt_L, Way::Both},
    {0xA4, XK_Meta_L, Way::ReadOnly},
    {0xA5, XK_Alt_R, Way::Both},
    {0xA5, XK_ISO_Level3_Shift, Way::ReadOnly},  // AltGr, which Windows reports as the right Alt
    {0xB3, XF86XK_AudioPlay, Way::Both},
    {0xBA, XK_semicolon, Way::Both},
    {0xBB, XK_equal, Way::Both},
    {0xBC, XK_comma, Way::Both},
    {0xBD, XK_minus, Way::Both},
    {0xBE, XK_period, Way::Both},
    {0xBF, XK_slash, Way::Both},
    {0xC0, XK_grave, Way::Both},
    {0xDB, XK_bracketleft, Way::Both},
    {0xDC, XK_backslash, Way::Both},
    {0xDD, XK_bracketright, Way::Both},
    {0xDE, XK_apostrophe, Way::Both},
});

constexpr bool sends(const VkKeysym& row) { return row.way != Way::ReadOnly; }
constexpr bool reads(const VkKeysym& row) { return row.way != Way::SendOnly; }

// A code sent as two keysyms, or a keysym read as two codes, would make the first row win
// silently; the table is checked when it is compiled instead.
constexpr bool one_row_each_way() {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    for (std::size_t j = i + 1; j < kKeys.size(); ++j) {
      const VkKeysym& a = kKeys[i];
      const VkKeysym& b = kKeys[j];
      if (sends(a) && sends(b) && a.virtual_key == b.virtual_key) return false;
      if (reads(a) && reads(b) && a.keysym == b.keysym) return false;
    }
  }
  return true;
}
static_assert(one_row_each_way());

}  // namespace

KeySym keysym_of_virtual_key(std::uint16_t vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
  const auto* row = std::ranges::find_if(kKeys, [&](const VkKeysym& r) { return sends(r) && r.virtual_key == vk; });
  return row != kKeys.end() ? row->keysym : NoSymbol;
}

std::uint16_t virtual_key_of_keysym(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint16_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint16_t>(0x70 + (keysym - XK_F1));
  const auto* row = std::ranges::find_if(kKeys, [&](const VkKeysym& r) { return reads(r) && r.keysym == keysym; });
  return row != kKeys.end() ? row->virtual_key : 0;
}

}  // namespace kavel::platform
