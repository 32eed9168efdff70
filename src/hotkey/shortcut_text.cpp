#include "hotkey/internal/shortcut_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/strings.h"
#include "core/unicode.h"
#include "platform/global_shortcuts.h"
#include "platform/key_codes.h"

namespace kavel {
namespace {

namespace key = platform::key;

std::string_view normalized_alias(std::string_view part) {
  static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
      {"alt", "Alt"},     {"ctrl", "Ctrl"},       {"control", "Ctrl"},     {"shift", "Shift"},
      {"win", "Super"},   {"caps", "CapsLock"},   {"capslock", "CapsLock"}, {"spacebar", "Space"},
  };
  for (const auto& [alias, spelling] : kAliases) {
    if (equals_ignoring_ascii_case(part, alias)) return spelling;
  }
  return part;
}

std::optional<std::uint32_t> named_code(std::string_view lower) {
  static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"alt", key::kAlt},     {"menu", key::kAlt},        {"ctrl", key::kCtrl},     {"control", key::kCtrl},
      {"shift", key::kShift}, {"win", key::kSuper},       {"meta", key::kSuper},    {"super", key::kSuper},
      {"caps", key::kCapsLock}, {"capslock", key::kCapsLock}, {"space", key::kSpace}, {"spacebar", key::kSpace},
      {"enter", key::kEnter}, {"return", key::kEnter},    {"esc", key::kEscape},    {"escape", key::kEscape},
      {"tab", key::kTab},     {"backspace", key::kBackspace},
  };
  for (const auto& [name, code] : kNames) {
    if (name == lower) return code;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> key_code(std::string_view part) {
  const std::string lower = to_lower(part);
  if (auto code = named_code(lower)) return code;
  if (auto code = platform::function_virtual_key(lower)) return *code;
  if (part.size() != 1) return std::nullopt;
  const char c = part[0];
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<std::uint32_t>(c & ~0x20);
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c);
  if (auto code = platform::punctuation_virtual_key(c)) return *code;
  return std::nullopt;
}

}  // namespace

std::string normalize_shortcut(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view part = trim(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
    out += normalized_alias(part);
    if (plus == std::string_view::npos) return out;
    out += '+';
    start = plus + 1;
  }
}

std::optional<std::string_view> next_shortcut_part(std::string_view& rest) {
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    const std::string_view part = trim(rest.substr(0, plus));
    rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
    if (!part.empty()) return part;
  }
  return std::nullopt;
}

std::expected<ComboCodes, std::string> parse_shortcut_vks(std::string_view text) {
  std::array<std::string_view, 4> parts{};
  std::size_t count = 0;
  std::string_view rest = text;
  while (auto part = next_shortcut_part(rest)) {
    if (count == parts.size()) break;
    parts[count++] = *part;
  }
  if (count == 0) return std::unexpected("No keys specified in shortcut");
  if (count > 3) return std::unexpected("A shortcut can have at most 3 keys");
  ComboCodes combo;
  for (std::string_view part : std::span(parts).first(count)) {
    auto code = key_code(part);
    if (!code) return std::unexpected(fmt::format("Unrecognized key '{}' in shortcut '{}'", part, text));
    if (std::ranges::find(combo.view(), *code) == combo.view().end()) combo.codes[combo.count++] = *code;
  }
  return combo;
}

}  // namespace kavel
