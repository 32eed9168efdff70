#include "transform/internal/heuristics.h"

#include <fmt/format.h>

#include <initializer_list>

#include "cleanup/cleanup.h"
#include "core/unicode.h"

namespace kavel {

namespace {

using Phrases = std::initializer_list<std::string_view>;

bool mentions(std::string_view key, Phrases phrases) {
  for (const auto phrase : phrases) {
    if (key.find(phrase) != std::string_view::npos) return true;
  }
  return false;
}

// Lines split at line feeds, a carriage return before a line feed dropped; no empty line after a
// final line feed.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  return fmt::format("{}", fmt::join(parts, separator));
}

// Drops leading code points for which `strip` holds.
template <class Strip>
std::string_view strip_leading(std::string_view text, Strip strip) {
  for (auto it = code_points(text).begin(); it != code_points(text).end(); ++it) {
    if (!strip(*it)) return text.substr(it.offset());
  }
  return {};
}

bool is_bullet_mark(char32_t cp) { return cp == U'*' || cp == U'-' || cp == U'\u2022'; }
bool is_number_mark(char32_t cp) { return (cp >= U'0' && cp <= U'9') || cp == U' ' || cp == U')' || cp == U'.'; }

template <class Strip>
std::vector<std::string> split_items(std::string_view subject, bool (*split_line)(std::string_view), Strip strip) {
  std::vector<std::string> items;
  const auto add = [&](std::string_view piece) {
    const auto item = trim(strip_leading(trim(piece), strip));
    if (!item.empty()) items.emplace_back(item);
  };
  for (std::string_view line : lines_of(subject)) {
    if (!split_line(line)) {
      add(line);
      continue;
    }
    for (auto at = line.find(". "); at != std::string_view::npos; at = line.find(". ")) {
      add(line.substr(0, at));
      line.remove_prefix(at + 2);
    }
    add(line);
  }
  return items;
}

std::string with_final_period(std::string item) {
  if (!item.ends_with('.') && !item.ends_with(';')) item += '.';
  return item;
}

std::optional<std::string> bulleted_list(std::string_view subject) {
  auto items = split_list_items(subject);
  if (items.empty()) return std::nullopt;
  for (auto& item : items) item = "- " + with_final_period(std::move(item));
  return join(items, "\n");
}

std::optional<std::string> numbered_list(std::string_view subject) {
  auto items = split_numbered_items(subject);
  if (items.empty()) return std::nullopt;
  for (std::size_t k = 0; k < items.size(); ++k) items[k] = std::to_string(k + 1) + ". " + with_final_period(std::move(items[k]));
  return join(items, "\n");
}

// The first code point upper-cased (possibly to several), the rest lower-cased.
std::string title_case_word(std::string_view word) {
  if (word.empty()) return {};
  std::size_t after_first = 0;
  next_code_point(word, after_first);
  return to_upper(word.substr(0, after_first)) + to_lower(word.substr(after_first));
}

// The maximal runs of code points for which `inside` holds.
std::vector<std::string_view> runs_where(std::string_view text, bool (*inside)(char32_t)) {
  std::vector<std::string_view> runs;
  std::size_t start = std::string_view::npos;
  for (auto it = code_points(text).begin();; ++it) {
    const bool at_end = it == code_points(text).end();
    if (at_end || !inside(*it)) {
      if (start != std::string_view::npos) runs.push_back(text.substr(start, it.offset() - start));
      start = std::string_view::npos;
      if (at_end) break;
    } else if (start == std::string_view::npos) {
      start = it.offset();
    }
  }
  return runs;
}

bool is_not_white_space(char32_t cp) { return !is_white_space(cp); }
bool is_word_character(char32_t cp) { return is_alphanumeric(cp); }

std::string title_case(std::string_view subject) {
  std::vector<std::string> words;
  for (const auto word : runs_where(subject, is_not_white_space)) words.push_back(title_case_word(word));
  return join(words, " ");
}

std::string camel_case(std::string_view subject) {
  std::string joined;
  for (const auto word : runs_where(subject, is_word_character)) joined += joined.empty() ? to_lower(word) : title_case_word(word);
  return joined;
}

std::string lowered_words(std::string_view subject, std::string_view separator) {
  std::vector<std::string> words;
  for (const auto word : runs_where(subject, is_word_character)) words.push_back(to_lower(word));
  return join(words, separator);
}

std::string quote_lines(std::string_view subject) {
  std::vector<std::string> lines;
  for (const auto line : lines_of(subject)) lines.push_back("> " + std::string(line));
  return join(lines, "\n");
}

std::string single_line(std::string_view subject) {
  std::vector<std::string> lines;
  for (const auto line : lines_of(subject)) {
    if (const auto trimmed = trim(line); !trimmed.empty()) lines.emplace_back(trimmed);
  }
  return join(lines, " ");
}

bool is_quote_request(std::string_view key) {
  return mentions(key, {"blockquote"}) ||
         (key.find("quote") != std::string_view::npos && key.find("unquote") == std::string_view::npos);
}

}  // namespace

std::vector<std::string> split_list_items(std::string_view subject) {
  return split_items(subject, [](std::string_view) { return true; }, is_bullet_mark);
}

std::vector<std::string> split_numbered_items(std::string_view subject) {
  // A line that already starts with its number keeps its sentences together.
  return split_items(
      subject, [](std::string_view line) { return line.empty() || line[0] < '0' || line[0] > '9'; }, is_number_mark);
}

std::optional<std::string> apply_transform_heuristic(std::string_view selection, std::string_view instruction) {
  const std::string key = to_lower(trim(instruction));
  const std::string_view subject = trim(selection);
  if (mentions(key, {"bullet", "make a list", "as a list"})) {
    if (auto list = bulleted_list(subject)) return list;
  }
  if (mentions(key, {"number", "numbered"})) {
    if (auto list = numbered_list(subject)) return list;
  }
  if (mentions(key, {"uppercase", "all caps", "all capital"})) return to_upper(subject);
  if (mentions(key, {"lowercase", "all lower", "lower case"})) return to_lower(subject);
  if (mentions(key, {"title case", "capitalize words", "titlecase"})) return title_case(subject);
  if (mentions(key, {"camelcase", "camel case"})) return camel_case(subject);
  if (mentions(key, {"snake case", "snake_case"})) return lowered_words(subject, "_");
  if (mentions(key, {"kebab case", "kebab-case", "dash case"})) return lowered_words(subject, "-");
  if (is_quote_request(key)) return quote_lines(subject);
  if (mentions(key, {"code block", "format as code", "backticks"})) return "```\n" + std::string(subject) + "\n```";
  if (mentions(key, {"single line", "one line", "unwrap"})) return single_line(subject);
  if (mentions(key, {"fix grammar", "clean", "fix typos", "correct grammar"})) {
    return normalize_spacing(capitalize_sentences(std::string(subject)));
  }
  return std::nullopt;
}

}  // namespace kavel
