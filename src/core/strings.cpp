#include "core/strings.h"

#include <algorithm>

namespace kavel {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool contains_any(std::string_view text, std::span<const std::string_view> needles) {
  return std::ranges::any_of(needles, [text](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  return contains_any(text, std::span<const std::string_view>(needles.begin(), needles.size()));
}

}  // namespace kavel
