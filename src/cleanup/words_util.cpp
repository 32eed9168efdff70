#include "cleanup/internal/words_util.h"

#include "cleanup/internal/patterns.h"
#include "core/regex.h"

namespace kavel {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string apply_runtime_rule(std::string text, std::string_view pattern_text, std::string_view replacement) {
  auto re = runtime_cleanup_pattern(pattern_text);
  if (!re) return text;
  return regex_replace_all(*re, text, replacement);
}

void replace_all_substrings(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) return;
  std::string out;
  std::size_t start = 0;
  for (; at != std::string::npos; start = at + from.size(), at = text.find(from, start)) {
    out.append(text, start, at - start).append(to);
  }
  out.append(text, start);
  text = std::move(out);
}

}  // namespace kavel
