#pragma once
// Key codes (platform/key_codes.h) and X keysyms, both ways, from one table: key synthesis and the global
// shortcuts turn a code into the keysym to find its keycode; the keyboard hook turns each
// keycode's keysym into a code. A key added to the table works for all three.
//
// Sending gives one keysym per code; the generic modifier codes (key::kShift, kCtrl, kAlt) are
// sent as their left key. Reading may take several keysyms to one code (keypad Enter is Enter,
// AltGr is the right Alt) and gives left and right modifiers their own codes, never the generic
// ones (key_codes.h).
#include <X11/X.h>

#include <cstdint>

namespace kavel::platform {

// NoSymbol for a code without a keysym here.
KeySym keysym_of_virtual_key(std::uint16_t virtual_key);
// 0 for a keysym without a code here (NoSymbol included).
std::uint16_t virtual_key_of_keysym(KeySym keysym);

}  // namespace kavel::platform
