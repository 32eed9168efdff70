// The shortcut parser shared by every platform layer: the text form is the same everywhere, only
// the registration differs.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/unicode.h"
#include "platform/global_shortcuts.h"
#include "platform/key_codes.h"

namespace kavel::platform {
namespace {

std::optional<std::uint8_t> modifier_bit(std::string_view lower) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 10> kModifiers{{
      {"ctrl", kModCtrl}, {"control", kModCtrl}, {"alt", kModAlt}, {"option", kModAlt}, {"shift", kModShift},
      {"super", kModSuper}, {"meta", kModSuper}, {"cmd", kModSuper}, {"command", kModSuper}, {"win", kModSuper},
  }};
  for (const auto& [name, bit] : kModifiers) {
    if (name == lower) return bit;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> named_key(std::string_view lower) {
  static constexpr std::array<std::pair<std::string_view, std::uint16_t>, 27> kNames{{
      {"space", key::kSpace},         {"enter", key::kEnter},         {"return", key::kEnter},
      {"tab", key::kTab},             {"escape", key::kEscape},       {"esc", key::kEscape},
      {"backspace", key::kBackspace}, {"delete", key::kDelete},       {"del", key::kDelete},
      {"insert", key::kInsert},       {"home", key::kHome},           {"end", key::kEnd},
      {"pageup", key::kPageUp},       {"pagedown", key::kPageDown},   {"up", key::kUp},
      {"down", key::kDown},           {"left", key::kLeft},           {"right", key::kRight},
      {"arrowup", key::kUp},          {"arrowdown", key::kDown},      {"arrowleft", key::kLeft},
      {"arrowright", key::kRight},    {"pause", key::kPause},         {"printscreen", key::kPrintScreen},
      {"numlock", key::kNumLock},     {"scrolllock", key::kScrollLock}, {"capslock", key::kCapsLock},
  }};
  for (const auto& [name, vk] : kNames) {
    if (name == lower) return vk;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> key_code(std::string_view part) {
  if (part.size() == 1) {
    const char c = part[0];
    if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint16_t>(c);
    return punctuation_virtual_key(c);
  }
  const std::string lower = to_lower(part);
  if (auto vk = named_key(lower)) return vk;
  return function_virtual_key(lower);
}

}  // namespace

std::optional<std::uint16_t> punctuation_virtual_key(char c) {
  switch (c) {
    case '\'': case '"': return key::kApostrophe;
    case '=': case '+': return key::kEquals;
    case ',': case '<': return key::kComma;
    case '-': case '_': return key::kMinus;
    case '.': case '>': return key::kPeriod;
    case '/': case '?': return key::kSlash;
    case ';': case ':': return key::kSemicolon;
    case '[': case '{': return key::kBracketLeft;
    case '\\': case '|': return key::kBackslash;
    case ']': case '}': return key::kBracketRight;
    case '`': case '~': return key::kGrave;
    default: return std::nullopt;
  }
}

std::optional<std::uint16_t> function_virtual_key(std::string_view lower_name) {
  if (lower_name.size() < 2 || lower_name[0] != 'f') return std::nullopt;
  unsigned number = 0;
  for (char c : lower_name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = std::min(number * 10 + static_cast<unsigned>(c - '0'), 1000U);
  }
  if (number < 1 || number > 24) return std::nullopt;
  return static_cast<std::uint16_t>(key::kF1 - 1 + number);
}

std::expected<Shortcut, std::string> parse_shortcut(std::string_view text) {
  Shortcut shortcut;
  bool have_key = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('+', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = trim(text.substr(start, end - start));
    start = end + 1;
    if (part.empty()) return std::unexpected(fmt::format("Invalid shortcut '{}': empty key name", text));
    if (auto bit = modifier_bit(to_lower(part))) {
      shortcut.modifiers |= *bit;
      continue;
    }
    auto key = key_code(part);
    if (!key) return std::unexpected(fmt::format("Invalid shortcut '{}': unknown key '{}'", text, part));
    if (have_key) return std::unexpected(fmt::format("Invalid shortcut '{}': more than one key", text));
    shortcut.key = *key;
    have_key = true;
  }
  if (!have_key) return std::unexpected(fmt::format("Invalid shortcut '{}': no key besides the modifiers", text));
  return shortcut;
}

}  // namespace kavel::platform
