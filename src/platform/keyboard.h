#pragma once
// Synthesised keyboard input into whichever window has the keyboard focus. A batch goes to the
// system as one uninterrupted run, so the user's own key presses never land in the middle of it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kavel::platform {

// One key event: a virtual key (Windows key numbering, e.g. 0x11 Ctrl, 0x0D Enter) when
// `unicode_unit` is 0, otherwise one UTF-16 unit of text typed as itself (virtual_key 0).
struct KeyInput {
  std::uint16_t virtual_key = 0;
  std::uint16_t unicode_unit = 0;
  bool release = false;

  bool operator==(const KeyInput&) const = default;
};

// Sends the batch in order; returns how many events the system took (fewer than the batch size
// when it stopped part-way, 0 when it took none).
std::size_t send_key_inputs(std::span<const KeyInput> batch);

}  // namespace kavel::platform
