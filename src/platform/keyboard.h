#pragma once
// Synthesised keyboard input into whichever window has the keyboard focus. A batch goes to the
// system as one uninterrupted run, so the user's own key presses never land in the middle of it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kavel::platform {

// One key event: a virtual key (key_codes.h, e.g. key::kCtrl, key::kEnter) when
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

// ---- the keyboard hook: every key event of the desktop -----------------------------------------

namespace kavel::platform {

// One key going down or up anywhere on the desktop. Left and right modifiers keep their own codes
// (key_codes.h: key::kLeftShift, key::kRightSuper...); `injected` marks the events this process
// synthesised (send_key_inputs).
// Keys other programs synthesise (on-screen keyboards, remote desktop servers, key-binding tools)
// are typed for the user and count as the user's.
struct KeyEvent {
  std::uint16_t virtual_key = 0;
  bool down = false;
  bool injected = false;
};

using KeyEventHandler = void (*)(const KeyEvent& event);

// Runs the hook on the calling thread: `on_installed` once the hook is in place, then `on_event`
// for every key event, in order; both must return quickly (events queue behind them). Returns an
// error when the hook cannot be installed; otherwise it runs for the life of the process.
std::expected<void, std::string> run_key_event_loop(KeyEventHandler on_event, void (*on_installed)());

// Whether the key is held now, as far as the running hook has seen (real and injected events).
// A modifier code stands for either side (held_on_either_side in key_codes.h). False while no
// hook runs.
bool key_is_down(std::uint16_t virtual_key);

}  // namespace kavel::platform
