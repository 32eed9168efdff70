// Sentence capitals and the pronoun I.
#include <array>
#include <optional>

#include "cleanup/internal/prose_util.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// Endings after which a period does not end a sentence. Only the final characters are looked
// at, so a word that merely ends like one ("total.") counts too.
constexpr std::array<std::string_view, 13> SENTENCE_ABBREVIATIONS = {
    "e.g.", "i.e.", "etc.", "vs.", "al.", "approx.", "dept.", "est.", "govt.", "inc.", "ltd.", "co.", "corp."};

// Abbreviations that count only as whole words: "first." is no "St.", "items." no "Ms.".
constexpr std::array<std::string_view, 9> WORD_ABBREVIATIONS = {"a.m.", "p.m.", "U.S.", "U.K.", "Mr.",
                                                                "Mrs.", "Ms.",  "Dr.",  "St."};

// The first character of the code point's upper-case mapping ("ß" gives "S").
void append_upper(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp);
    return;
  }
  std::string single;
  append_code_point(single, cp);
  const std::string upper = to_upper(single);
  std::size_t pos = 0;
  append_code_point(out, next_code_point(upper, pos));
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ends_with_word(std::string_view text, std::string_view word) {
  return ends_with_ignoring_ascii_case(text, word) &&
         (text.size() == word.size() || !is_ascii_letter(text[text.size() - word.size() - 1]));
}

// "Martha H. of Chicago": one capital letter standing alone ("I." is the pronoun).
bool ends_with_initial(std::string_view text_through_period) {
  const std::size_t n = text_through_period.size();
  if (n < 2) return false;
  const char letter = text_through_period[n - 2];
  return letter >= 'A' && letter <= 'Z' && letter != 'I' && (n == 2 || !is_ascii_letter(text_through_period[n - 3]));
}

// "No." abbreviates "number" only before one ("No. 5"); "the answer was no." ends a sentence.
bool is_number_sign(std::string_view text_through_period, std::string_view rest) {
  if (!ends_with_word(text_through_period, "No.")) return false;
  const std::size_t digit = rest.find_first_not_of(' ');
  return digit != std::string_view::npos && rest[digit] >= '0' && rest[digit] <= '9';
}

bool ends_with_abbreviation(std::string_view text_through_period, std::string_view rest) {
  for (std::string_view abbreviation : SENTENCE_ABBREVIATIONS) {
    if (ends_with_ignoring_ascii_case(text_through_period, abbreviation)) return true;
  }
  for (std::string_view abbreviation : WORD_ABBREVIATIONS) {
    if (ends_with_word(text_through_period, abbreviation)) return true;
  }
  return ends_with_initial(text_through_period) || is_number_sign(text_through_period, rest);
}

// Whether the period at byte `pos` lets the next letter start a sentence. `next_cp` is the
// character after it, or nullopt at the end of the text.
bool period_starts_sentence(std::string_view text, std::size_t pos, std::optional<char32_t> next_cp) {
  const bool ends_sentence = pos == 0 || !ends_with_abbreviation(text.substr(0, pos + 1), text.substr(pos + 1));
  if (!ends_sentence) return false;
  return !next_cp || is_white_space(*next_cp) || *next_cp == '"' || *next_cp == '\'' || *next_cp == ')';
}

bool is_closing_mark(char32_t cp) {
  return cp == '"' || cp == '\'' || cp == ')' || cp == ']' || cp == '}' || cp == U'\u201D' || cp == U'\u2019';
}

std::optional<char32_t> code_point_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  return next_code_point(text, pos);
}

std::string capitalize_sentence_starts(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool capitalize_next = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    if (capitalize_next && is_alphabetic(cp)) {
      append_upper(out, cp);
      capitalize_next = false;
      continue;
    }
    out.append(text.substr(start, pos - start));
    const std::optional<char32_t> next_cp = code_point_at(text, pos);
    const bool in_ellipsis = cp == U'\u2026' || (cp == '.' && ((start > 0 && text[start - 1] == '.') || next_cp == U'.'));
    if (in_ellipsis) continue;  // "die... and never": the sentence may go on, so the flag stays
    if (cp == '!' || cp == '?') {
      // A question or exclamation inside quotes or brackets ("Ready?" she asked) ends no sentence.
      if (!next_cp || !is_closing_mark(*next_cp)) capitalize_next = true;
    } else if (cp == '\n') {
      capitalize_next = true;
    } else if (cp == '.') {
      if (period_starts_sentence(text, start, next_cp)) capitalize_next = true;
    } else if (!is_white_space(cp) && cp != '"' && cp != '\'' && cp != '(' && cp != '[') {
      capitalize_next = false;
    }
  }
  return out;
}

// A lone lower-case "i" becomes "I", except where it opens an abbreviation such as "i.e.".
std::string capitalize_pronoun(std::string_view text) {
  return regex_replace_all_with(cleanup_pattern(RE_CAPITALIZE_01), text, [](const RegexCaptures& caps) -> std::string {
    const std::string_view rest = caps.subject.substr(caps.whole().end);
    if (rest.size() >= 2 && rest[0] == '.') {
      std::size_t pos = 1;
      if (is_alphabetic(next_code_point(rest, pos))) return "i";
    }
    return "I";
  });
}

}  // namespace

std::string capitalize_sentences(std::string text) {
  if (text.empty()) return text;
  std::string result = capitalize_pronoun(capitalize_sentence_starts(text));
  static constexpr NamedRule kContractionRules[] = {
      {RE_CAPITALIZE_02, "I'm", {"i'm"}}, {RE_CAPITALIZE_03, "I've", {"i've"}},
      {RE_CAPITALIZE_04, "I'll", {"i'll"}}, {RE_CAPITALIZE_05, "I'd", {"i'd"}},
      {RE_CAPITALIZE_06, "I'd've", {"i'd've"}},
  };
  return apply_named_rules(std::move(result), kContractionRules);
}

}  // namespace kavel
