#pragma once
// Windows virtual-key codes and X keysyms, both ways, for the keyboard hook and the global
// shortcuts (left and right modifiers keep their own codes).
#include <X11/X.h>

#include <cstdint>

namespace kavel::platform {

// NoSymbol for a code without a keysym here.
KeySym keysym_of_virtual_key(std::uint16_t virtual_key);
// 0 for a keysym without a code here.
std::uint16_t virtual_key_of_keysym(KeySym keysym);

}  // namespace kavel::platform
