#include "cleanup/internal/numbers_util.h"

#include <fmt/format.h>

#include <stdexcept>

#include "core/unicode.h"

namespace kavel {

std::optional<std::uint64_t> parse_ascii_decimal(std::string_view text, std::uint64_t max, bool allow_plus) {
  if (allow_plus && !text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  bool in_piece = false;
  for (auto it = code_points(text).begin(); it != code_points(text).end(); ++it) {
    const bool space = is_white_space(*it);
    if (space && in_piece) pieces.push_back(text.substr(piece_start, it.offset() - piece_start));
    if (!space && !in_piece) piece_start = it.offset();
    in_piece = !space;
  }
  if (in_piece) pieces.push_back(text.substr(piece_start));
  return pieces;
}

std::optional<Regex> table_pattern(std::string_view pattern_text) {
  auto compiled = runtime_cleanup_pattern(pattern_text);
  if (!compiled) return std::nullopt;
  return *std::move(compiled);
}

Regex fixed_pattern(std::string_view pattern_text) {
  auto compiled = runtime_cleanup_pattern(pattern_text);
  if (!compiled) throw std::logic_error(fmt::format("valid regex: {}", compiled.error()));
  return *std::move(compiled);
}

std::string replace_named(CleanupPattern id, std::string_view text, std::string_view replacement_template) {
  return regex_replace_all(cleanup_pattern(id), text, replacement_template);
}

}  // namespace kavel
