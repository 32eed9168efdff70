// Spoken case styles: "camel case get user name" gives "getUserName", "all caps warning" gives
// "WARNING". A plain scan of the text, no patterns.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"
#include "cleanup/internal/utilities.h"
#include "core/unicode.h"

namespace kavel {
namespace {

enum class CaseStyle { Constant, Camel, Snake, Kebab, Pascal, AllCaps, Lowercase, Title };

struct StylePhrase {
  std::string_view phrase;
  CaseStyle style;
};

// Order decides between phrases found at the same place: "in camel case" before "camel case".
constexpr std::array<StylePhrase, 24> CASE_STYLE_PHRASES = {{
    {"in screaming snake case", CaseStyle::Constant},
    {"screaming snake case", CaseStyle::Constant},
    {"in constant case", CaseStyle::Constant},
    {"constant case", CaseStyle::Constant},
    {"in camel case", CaseStyle::Camel},
    {"camel case", CaseStyle::Camel},
    {"in snake case", CaseStyle::Snake},
    {"snake case", CaseStyle::Snake},
    {"in kebab case", CaseStyle::Kebab},
    {"kebab case", CaseStyle::Kebab},
    {"in dash case", CaseStyle::Kebab},
    {"dash case", CaseStyle::Kebab},
    {"in pascal case", CaseStyle::Pascal},
    {"pascal case", CaseStyle::Pascal},
    {"in all caps", CaseStyle::AllCaps},
    {"all caps", CaseStyle::AllCaps},
    {"in uppercase", CaseStyle::AllCaps},
    {"uppercase", CaseStyle::AllCaps},
    {"in lowercase", CaseStyle::Lowercase},
    {"lowercase", CaseStyle::Lowercase},
    {"in title case", CaseStyle::Title},
    {"title case", CaseStyle::Title},
    {"in capital case", CaseStyle::Title},
    {"capital case", CaseStyle::Title},
}};

// Connecting and operator words that other stages turn into symbols end an identifier.
constexpr std::array<std::string_view, 28> IDENTIFIER_STOP_WORDS = {
    "with", "equals", "equal", "as", "in", "to", "type", "of", "from", "and", "or", "is", "return", "returns",
    "fat", "thin", "rocket", "colon", "semicolon", "open", "close", "double", "triple", "not", "plus", "minus",
    "times", "divide"};
// Spoken punctuation converted later ends a run of a prose style.
constexpr std::array<std::string_view, 4> PROSE_STOP_WORDS = {"colon", "period", "newline", "semicolon"};

bool is_prose_style(CaseStyle style) {
  return style == CaseStyle::AllCaps || style == CaseStyle::Lowercase || style == CaseStyle::Title;
}

bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

bool starts_word_character(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const char32_t cp = next_code_point(text, pos);
  return cp == U'_' || is_alphanumeric(cp);
}

struct Found {
  std::size_t start = 0;
  std::size_t end = 0;
  CaseStyle style = CaseStyle::Camel;
};

// The earliest phrase at or after `cursor`. Only the first occurrence of each phrase counts, and
// it counts only when it stands as a word of its own: no letter or digit right before it, no
// word character right after it ("uppercased" is not the phrase "uppercase").
std::optional<Found> find_phrase(std::string_view text, std::string_view folded, std::size_t cursor) {
  std::optional<Found> best;
  for (const StylePhrase& row : CASE_STYLE_PHRASES) {
    const std::size_t at = folded.find(row.phrase, cursor);
    if (at == std::string_view::npos || (best && at >= best->start)) continue;
    const std::size_t end = at + row.phrase.size();
    if (at > 0 && is_ascii_alnum(text[at - 1])) continue;
    if (starts_word_character(text, end)) continue;
    best = Found{at, end, row.style};
  }
  return best;
}

bool is_stop_word(std::string_view key, CaseStyle style) {
  if (is_prose_style(style)) return std::ranges::find(PROSE_STOP_WORDS, key) != PROSE_STOP_WORDS.end();
  return std::ranges::find(IDENTIFIER_STOP_WORDS, key) != IDENTIFIER_STOP_WORDS.end();
}

struct WordRun {
  std::vector<std::string> cores;
  std::size_t end = 0;  // end of the consumed text
};

std::size_t skip_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_code_point(text, next))) break;
    pos = next;
  }
  return pos;
}

std::size_t word_end(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    std::size_t next = pos;
    if (is_white_space(next_code_point(text, next))) break;
    pos = next;
  }
  return pos;
}

std::string_view strip_ascii_punctuation(std::string_view word) {
  while (!word.empty() && is_ascii_punctuation(word.front())) word.remove_prefix(1);
  while (!word.empty() && is_ascii_punctuation(word.back())) word.remove_suffix(1);
  return word;
}

// The words after a phrase that the style takes: up to a stop word, an empty word, the end of
// the text, or after a word that ends in punctuation.
WordRun collect_words(std::string_view text, std::size_t from, CaseStyle style) {
  WordRun run{.cores = {}, .end = from};
  std::size_t pos = from;
  while (true) {
    const std::size_t start = skip_white_space(text, pos);
    if (start == text.size()) break;
    const std::size_t end = word_end(text, start);
    const std::string_view word = text.substr(start, end - start);
    const std::string_view core = strip_ascii_punctuation(word);
    if (core.empty() || is_stop_word(to_lower(core), style)) break;
    run.cores.emplace_back(core);
    run.end = end;
    if (is_ascii_punctuation(word.back())) break;
    pos = end;
  }
  return run;
}

std::vector<std::string> split_parts(const std::vector<std::string>& cores) {
  std::vector<std::string> parts;
  for (const std::string& core : cores) {
    std::size_t pos = 0;
    std::string part;
    while (pos < core.size()) {
      const std::size_t at = pos;
      const char32_t cp = next_code_point(core, pos);
      if (cp == U'-' || cp == U'_' || is_white_space(cp)) {
        if (!part.empty()) parts.push_back(std::move(part));
        part.clear();
      } else {
        part.append(core, at, pos - at);
      }
    }
    if (!part.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

// The first character upper-cased when it is a to z (any other stays), the rest lower-cased.
std::string capitalized(std::string_view part) {
  std::size_t rest = 0;
  next_code_point(part, rest);
  std::string out(part.substr(0, rest));
  if (out.size() == 1 && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out + to_lower(part.substr(rest));
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::vector<std::string> map_parts(const std::vector<std::string>& parts, std::string (*map)(std::string_view)) {
  std::vector<std::string> mapped;
  for (const std::string& part : parts) mapped.push_back(map(part));
  return mapped;
}

std::string styled(const std::vector<std::string>& parts, CaseStyle style) {
  if (parts.empty()) return {};
  switch (style) {
    case CaseStyle::Camel: {
      std::string out = to_lower(parts.front());
      for (std::size_t i = 1; i < parts.size(); ++i) out += capitalized(parts[i]);
      return out;
    }
    case CaseStyle::Pascal:
      return join(map_parts(parts, capitalized), "");
    case CaseStyle::Snake:
      return join(map_parts(parts, to_lower), "_");
    case CaseStyle::Kebab:
      return join(map_parts(parts, to_lower), "-");
    case CaseStyle::Constant:
      return join(map_parts(parts, to_upper), "_");
    case CaseStyle::AllCaps:
      return join(uppercase_words(parts), " ");
    case CaseStyle::Lowercase:
      return join(lowercase_words(parts), " ");
    case CaseStyle::Title:
      return join(map_parts(parts, capitalized), " ");
  }
  return join(parts, " ");
}

}  // namespace

std::string apply_case_styles(std::string text) {
  if (!cue_present(fold_cue_text(text), {"case|caps"})) return text;  // one of them is in every phrase
  const std::string folded = ascii_lower(text);
  std::string out;
  std::size_t cursor = 0;
  while (cursor < text.size()) {
    const auto found = find_phrase(text, folded, cursor);
    if (!found) break;
    out.append(text, cursor, found->start - cursor);
    const WordRun run = collect_words(text, found->end, found->style);
    if (run.cores.empty()) {
      out.append(text, found->start, found->end - found->start);
      cursor = found->end;
      continue;
    }
    out += styled(split_parts(run.cores), found->style);
    cursor = run.end;
  }
  if (cursor == 0) return text;
  out.append(text, cursor);
  return out;
}

}  // namespace kavel
