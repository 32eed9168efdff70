#include "cleanup/words_util.h"

#include "core/regex.h"

namespace kavel {

std::string fold_for_cues(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      folded.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (text.substr(i, 3) == "\u212A") {
      folded.push_back('k');
      i += 2;
    } else if (text.substr(i, 2) == "\u017F") {
      folded.push_back('s');
      i += 1;
    } else {
      folded.push_back(c);
    }
  }
  return folded;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool has_cue(std::string_view folded, std::string_view cues) {
  if (cues.empty()) return true;
  while (true) {
    const std::size_t bar = cues.find('|');
    if (folded.contains(cues.substr(0, bar))) return true;
    if (bar == std::string_view::npos) return false;
    cues.remove_prefix(bar + 1);
  }
}

std::string apply_word_rules(std::string text, std::initializer_list<WordRule> rules) {
  std::string folded = fold_for_cues(text);
  for (const WordRule& rule : rules) {
    if (!has_cue(folded, rule.cues)) continue;
    std::string rewritten = regex_replace_all(cleanup_pattern(rule.pattern), text, rule.replacement);
    if (rewritten == text) continue;
    text = std::move(rewritten);
    folded = fold_for_cues(text);
  }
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
