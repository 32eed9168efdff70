#include "platform/linux/vk_keysyms.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "platform/key_codes.h"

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
    {key::kBackspace, XK_BackSpace, Way::Both},
    {key::kTab, XK_Tab, Way::Both},
    {key::kTab, XK_ISO_Left_Tab, Way::ReadOnly},  // Shift+Tab
    {key::kEnter, XK_Return, Way::Both},
    {key::kEnter, XK_KP_Enter, Way::ReadOnly},  // Windows reports keypad Enter as Enter too
    {key::kShift, XK_Shift_L, Way::SendOnly},
    {key::kCtrl, XK_Control_L, Way::SendOnly},
    {key::kAlt, XK_Alt_L, Way::SendOnly},
    {key::kPause, XK_Pause, Way::Both},
    {key::kCapsLock, XK_Caps_Lock, Way::Both},
    {key::kEscape, XK_Escape, Way::Both},
    {key::kSpace, XK_space, Way::Both},
    {key::kPageUp, XK_Prior, Way::Both},
    {key::kPageDown, XK_Next, Way::Both},
    {key::kEnd, XK_End, Way::Both},
    {key::kHome, XK_Home, Way::Both},
    {key::kLeft, XK_Left, Way::Both},
    {key::kUp, XK_Up, Way::Both},
    {key::kRight, XK_Right, Way::Both},
    {key::kDown, XK_Down, Way::Both},
    {key::kPrintScreen, XK_Print, Way::Both},
    {key::kInsert, XK_Insert, Way::Both},
    {key::kDelete, XK_Delete, Way::Both},
    {key::kLeftSuper, XK_Super_L, Way::Both},
    {key::kRightSuper, XK_Super_R, Way::Both},
    {key::kNumLock, XK_Num_Lock, Way::Both},
    {key::kScrollLock, XK_Scroll_Lock, Way::Both},
    {key::kLeftShift, XK_Shift_L, Way::Both},
    {key::kRightShift, XK_Shift_R, Way::Both},
    {key::kLeftCtrl, XK_Control_L, Way::Both},
    {key::kRightCtrl, XK_Control_R, Way::Both},
    {key::kLeftAlt, XK_Alt_L, Way::Both},
    {key::kLeftAlt, XK_Meta_L, Way::ReadOnly},
    {key::kRightAlt, XK_Alt_R, Way::Both},
    {key::kRightAlt, XK_ISO_Level3_Shift, Way::ReadOnly},  // AltGr, which Windows reports as the right Alt
    {key::kMediaPlayPause, XF86XK_AudioPlay, Way::Both},
    {key::kSemicolon, XK_semicolon, Way::Both},
    {key::kEquals, XK_equal, Way::Both},
    {key::kComma, XK_comma, Way::Both},
    {key::kMinus, XK_minus, Way::Both},
    {key::kPeriod, XK_period, Way::Both},
    {key::kSlash, XK_slash, Way::Both},
    {key::kGrave, XK_grave, Way::Both},
    {key::kBracketLeft, XK_bracketleft, Way::Both},
    {key::kBackslash, XK_backslash, Way::Both},
    {key::kBracketRight, XK_bracketright, Way::Both},
    {key::kApostrophe, XK_apostrophe, Way::Both},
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
  if (vk >= key::kF1 && vk <= key::kF24) return XK_F1 + (vk - key::kF1);
  const auto* row = std::ranges::find_if(kKeys, [&](const VkKeysym& r) { return sends(r) && r.virtual_key == vk; });
  return row != kKeys.end() ? row->keysym : NoSymbol;
}

std::uint16_t virtual_key_of_keysym(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint16_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint16_t>(key::kF1 + (keysym - XK_F1));
  const auto* row = std::ranges::find_if(kKeys, [&](const VkKeysym& r) { return reads(r) && r.keysym == keysym; });
  return row != kKeys.end() ? row->virtual_key : 0;
}

}  // namespace kavel::platform
