#pragma once
// Shortcut texts as the user stores them ("Ctrl+Alt+Space": key names joined by "+"), turned into
// what registration and the keyboard hook need.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavel {

// The primary shortcut as Windows virtual-key codes: one to three distinct codes in text order.
// Modifiers are the generic codes (0x10 Shift, 0x11 Ctrl, 0x12 Alt, 0x5B either Super key).
struct ComboCodes {
  std::array<std::uint32_t, 3> codes{};
  std::size_t count = 0;

  std::span<const std::uint32_t> view() const { return {codes.data(), count}; }
  bool operator==(const ComboCodes&) const = default;
};

// Rewrites common spellings ("ctrl", "win", "spacebar", ...) into the service's spellings; each
// "+"-separated part is trimmed, empty parts are kept.
std::string normalize_shortcut(std::string_view text);

// Takes the next part off `rest`: split at "+", trimmed, empty parts skipped; none at the end.
std::optional<std::string_view> next_shortcut_part(std::string_view& rest);

// The codes of a shortcut text, or "No keys specified in shortcut", "A shortcut can have at most
// 3 keys", "Unrecognized key '{}' in shortcut '{}'".
std::expected<ComboCodes, std::string> parse_shortcut_vks(std::string_view text);

}  // namespace kavel
