#pragma once
// Named key codes and the either-side rule of the modifiers, for every layer that speaks key codes:
// shortcut texts, key synthesis, the keyboard hook and each platform's key state.
//
// The numbering is the Windows virtual-key one (letters and digits are their upper-case ASCII
// codes, F1-F24 run from key::kF1). Shift, Ctrl and Alt have a generic code besides their left and
// right keys; Super has none, so its left key's code stands for both. A shortcut names the generic
// code; the keyboard reports the side that moved; `key_stands_for` and `held_on_either_side` join
// the two.
#include <cstdint>
#include <optional>

namespace kavel::platform {

namespace key {
inline constexpr std::uint16_t kBackspace = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kEnter = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kCtrl = 0x11;
inline constexpr std::uint16_t kAlt = 0x12;
inline constexpr std::uint16_t kPause = 0x13;
inline constexpr std::uint16_t kCapsLock = 0x14;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kPageUp = 0x21;
inline constexpr std::uint16_t kPageDown = 0x22;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kPrintScreen = 0x2C;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kLeftSuper = 0x5B;
inline constexpr std::uint16_t kRightSuper = 0x5C;
inline constexpr std::uint16_t kSuper = kLeftSuper;  // either Super key, as a shortcut names it
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kF24 = 0x87;
inline constexpr std::uint16_t kNumLock = 0x90;
inline constexpr std::uint16_t kScrollLock = 0x91;
inline constexpr std::uint16_t kLeftShift = 0xA0;
inline constexpr std::uint16_t kRightShift = 0xA1;
inline constexpr std::uint16_t kLeftCtrl = 0xA2;
inline constexpr std::uint16_t kRightCtrl = 0xA3;
inline constexpr std::uint16_t kLeftAlt = 0xA4;
inline constexpr std::uint16_t kRightAlt = 0xA5;
inline constexpr std::uint16_t kMediaPlayPause = 0xB3;
inline constexpr std::uint16_t kSemicolon = 0xBA;
inline constexpr std::uint16_t kEquals = 0xBB;
inline constexpr std::uint16_t kComma = 0xBC;
inline constexpr std::uint16_t kMinus = 0xBD;
inline constexpr std::uint16_t kPeriod = 0xBE;
inline constexpr std::uint16_t kSlash = 0xBF;
inline constexpr std::uint16_t kGrave = 0xC0;
inline constexpr std::uint16_t kBracketLeft = 0xDB;
inline constexpr std::uint16_t kBackslash = 0xDC;
inline constexpr std::uint16_t kBracketRight = 0xDD;
inline constexpr std::uint16_t kApostrophe = 0xDE;
}  // namespace key

struct KeySides {
  std::uint16_t left = 0;
  std::uint16_t right = 0;
};

// The left and right keys a modifier code stands for; nullopt for any other key.
constexpr std::optional<KeySides> modifier_sides(std::uint32_t code) {
  switch (code) {
    case key::kShift: return KeySides{key::kLeftShift, key::kRightShift};
    case key::kCtrl: return KeySides{key::kLeftCtrl, key::kRightCtrl};
    case key::kAlt: return KeySides{key::kLeftAlt, key::kRightAlt};
    case key::kSuper: return KeySides{key::kLeftSuper, key::kRightSuper};
    default: return std::nullopt;
  }
}

// Whether a key the keyboard reported (one side of a modifier) is the key `code` names.
constexpr bool key_stands_for(std::uint32_t code, std::uint16_t reported) {
  if (code == reported) return true;
  const std::optional<KeySides> sides = modifier_sides(code);
  return sides && (reported == sides->left || reported == sides->right);
}

// Whether the key `code` names is held: itself or, for a modifier, either side. `is_down` reads
// one code of a layer's key table.
template <class IsDown>
bool held_on_either_side(std::uint16_t code, IsDown is_down) {
  if (is_down(code)) return true;
  const std::optional<KeySides> sides = modifier_sides(code);
  return sides && (is_down(sides->left) || is_down(sides->right));
}

}  // namespace kavel::platform
