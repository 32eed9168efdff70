// Key synthesis: fixed combinations, Backspace runs, Unicode typing and the media key, each sent
// as one batch after the modifier keys the user may still hold have been released.
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <initializer_list>
#include <vector>

#include "core/clock.h"
#include "core/unicode.h"
#include "inject/inject.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace kavel {
namespace {

using platform::KeyInput;
using namespace platform::key;
using namespace std::chrono_literals;

constexpr KeyInput down(std::uint16_t vk) { return {vk, 0, false}; }
constexpr KeyInput up(std::uint16_t vk) { return {vk, 0, true}; }

std::size_t send(const std::vector<KeyInput>& batch) { return platform::send_key_inputs(batch); }

std::vector<KeyInput> ctrl_chord(std::uint16_t key) { return {down(kCtrl), down(key), up(key), up(kCtrl)}; }

// Whether the error text carries the counts ("sent {} of {}") or is a fixed text.
struct Combination {
  std::vector<KeyInput> events;
  std::string_view counted_error;  // "{}" twice: inserted, sent
  bool release_after = false;
};

KeyResult send_combination(const Combination& combination) {
  release_held_modifiers();
  const std::size_t inserted = send(combination.events);
  if (combination.release_after) release_held_modifiers();
  if (inserted == combination.events.size()) return {};
  return std::unexpected(fmt::format(fmt::runtime(combination.counted_error), inserted, combination.events.size()));
}

constexpr std::string_view kSentOf = "SendInput sent {} of {} events";

}  // namespace

void release_held_modifiers() {
  static const std::vector<KeyInput> releases = {
      up(kCtrl),  up(kLeftCtrl),  up(kRightCtrl),  up(kAlt),      up(kLeftAlt),    up(kRightAlt),
      up(kShift), up(kLeftShift), up(kRightShift), up(kLeftSuper), up(kRightSuper)};
  (void)send(releases);
  sleep_for(15ms);
}

void send_media_play_pause() {
  release_held_modifiers();
  (void)send({down(kMediaPlayPause), up(kMediaPlayPause)});
}

KeyResult send_backspaces(std::uint64_t count) {
  release_held_modifiers();
  if (count == 0) return {};
  std::vector<KeyInput> events;
  events.reserve(static_cast<std::size_t>(count) * 2);
  for (std::uint64_t i = 0; i < count; ++i) {
    events.push_back(down(kBackspace));
    events.push_back(up(kBackspace));
  }
  const std::size_t inserted = send(events);
  if (inserted == events.size()) return {};
  return std::unexpected(fmt::format("SendInput sent {} of {} events for Backspace", inserted, events.size()));
}

KeyResult type_unicode_text(std::string_view text) {
  release_held_modifiers();
  if (text.empty()) return {};
  std::vector<KeyInput> events;
  for (char16_t unit : to_utf16(text)) {
    events.push_back({0, static_cast<std::uint16_t>(unit), false});
    events.push_back({0, static_cast<std::uint16_t>(unit), true});
  }
  const std::size_t inserted = send(events);
  if (inserted == events.size()) return {};
  return std::unexpected(fmt::format("SendInput sent {} of {} unicode keystrokes", inserted, events.size()));
}

KeyResult send_ctrl_v() { return send_combination({ctrl_chord('V'), "SendInput sent {} of {} events for Ctrl+V", true}); }
KeyResult send_ctrl_a() { return send_combination({ctrl_chord('A'), "SendInput sent {} of {} events for Ctrl+A", true}); }
KeyResult send_ctrl_c() { return send_combination({ctrl_chord('C'), "SendInput sent {} of {} events for Ctrl+C", true}); }
KeyResult send_ctrl_x() { return send_combination({ctrl_chord('X'), "SendInput sent {} of {} events for Ctrl+X", true}); }
KeyResult send_ctrl_y() { return send_combination({ctrl_chord('Y'), "SendInput sent {} of {} events for Ctrl+Y", true}); }
KeyResult send_ctrl_z() { return send_combination({ctrl_chord('Z'), "SendInput sent {} of {} events for Ctrl+Z"}); }
KeyResult send_enter() { return send_combination({{down(kEnter), up(kEnter)}, "SendInput sent {} of {} events for Enter"}); }
KeyResult send_tab() { return send_combination({{down(kTab), up(kTab)}, "SendInput sent {} of {} events for Tab"}); }
KeyResult send_escape() { return send_combination({{down(kEscape), up(kEscape)}, "SendInput failed for Escape key"}); }
KeyResult send_ctrl_s() { return send_combination({ctrl_chord('S'), "SendInput failed for Ctrl+S"}); }
KeyResult send_ctrl_f() { return send_combination({ctrl_chord('F'), "SendInput failed for Ctrl+F"}); }
KeyResult send_ctrl_t() { return send_combination({ctrl_chord('T'), "SendInput failed for Ctrl+T"}); }
KeyResult send_ctrl_w() { return send_combination({ctrl_chord('W'), "SendInput failed for Ctrl+W"}); }
KeyResult send_ctrl_backspace() { return send_combination({ctrl_chord(kBackspace), kSentOf}); }

KeyResult send_delete_line() {
  return send_combination({{down(kEnd), up(kEnd), down(kShift), down(kHome), up(kHome), up(kShift), down(kBackspace), up(kBackspace)},
                           kSentOf});
}

KeyResult send_select_line() {
  return send_combination({{down(kHome), up(kHome), down(kShift), down(kEnd), up(kEnd), up(kShift)}, kSentOf});
}

KeyResult send_select_word_left() {
  return send_combination(
      {{down(kCtrl), down(kShift), down(kLeft), up(kLeft), up(kShift), up(kCtrl)}, kSentOf});
}

KeyResult send_home() { return send_combination({{down(kHome), up(kHome)}, kSentOf}); }
KeyResult send_end() { return send_combination({{down(kEnd), up(kEnd)}, kSentOf}); }
KeyResult send_ctrl_home() { return send_combination({ctrl_chord(kHome), kSentOf}); }
KeyResult send_ctrl_end() { return send_combination({ctrl_chord(kEnd), kSentOf}); }

}  // namespace kavel
