#pragma once
// key_is_down's rule for every layer: a generic modifier code (0x10 Shift, 0x11 Ctrl, 0x12 Alt)
// is down when either side is.
#include <cstdint>

namespace kavel::platform {

template <class IsDown>
bool key_or_either_side_down(std::uint16_t vk, IsDown is_down) {
  switch (vk) {
    case 0x10: return is_down(0x10) || is_down(0xA0) || is_down(0xA1);
    case 0x11: return is_down(0x11) || is_down(0xA2) || is_down(0xA3);
    case 0x12: return is_down(0x12) || is_down(0xA4) || is_down(0xA5);
    default: return is_down(vk);
  }
}

}  // namespace kavel::platform
