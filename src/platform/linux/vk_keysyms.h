#pragma once
// Windows virtual-key codes and X keysyms, both ways, from one table: key synthesis and the global
// shortcuts turn a code into the keysym to find its keycode; the keyboard hook turns each
// keycode's keysym into a code. A key added to the table works for all three.
//
// Sending gives one keysym per code; the generic modifier codes (0x10 Shift, 0x11 Ctrl, 0x12 Alt)
// are sent as their left key. Reading may take several keysyms to one code (keypad Enter is
// Enter, AltGr is the right Alt) and gives left and right modifiers their own codes (0xA0-0xA5,
// 0x5B/0x5C), never the generic ones.
#include <X11/X.h>

#include <cstdint>

namespace kavel::platform {

// NoSymbol for a code without a keysym here.
KeySym keysym_of_virtual_key(std::uint16_t virtual_key);
// 0 for a keysym without a code here (NoSymbol included).
std::uint16_t virtual_key_of_keysym(KeySym keysym);

}  // namespace kavel::platform
