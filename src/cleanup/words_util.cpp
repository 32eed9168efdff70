#include "cleanup/words_util.h"

#include "core/regex.h"

namespace kavel {

std::string apply_word_rules(std::string text, std::initializer_list<WordRule> rules) {
  for (const WordRule& rule : rules) text = regex_replace_all(cleanup_pattern(rule.pattern), text, rule.replacement);
  return text;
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
