// Sentence capitals and the pronoun I.
#include <array>
#include <optional>

#include "cleanup/prose_util.h"
#include "cleanup/stages.h"
#include "cleanup/words_util.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// Endings after which a period does not end a sentence. Only the final characters are looked
// at, so a word that merely ends like one ("total.") counts too.
constexpr std::array<std::string_view, 13> SENTENCE_ABBREVIATIONS = {
    "e.g.", "i.e.", "etc.", "vs.", "al.", "approx.", "dept.", "est.", "govt.", "inc.", "ltd.", "co.", "corp."};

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

bool ends_with_abbreviation(std::string_view text_through_period) {
  for (std::string_view abbreviation : SENTENCE_ABBREVIATIONS) {
    if (ends_with_ignoring_ascii_case(text_through_period, abbreviation)) return true;
  }
  return false;
}

// Whether the period at byte `pos` lets the next letter start a sentence. `next_cp` is the
// character after it, or nullopt at the end of the text.
bool period_starts_sentence(std::string_view text, std::size_t pos, std::optional<char32_t> next_cp) {
  const bool ends_sentence = pos == 0 || !ends_with_abbreviation(text.substr(0, pos + 1));
  if (!ends_sentence) return false;
  return !next_cp || is_white_space(*next_cp) || *next_cp == '"' || *next_cp == '\'' || *next_cp == ')';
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
    if (cp == '!' || cp == '?' || cp == '\n') {
      capitalize_next = true;
    } else if (cp == '.') {
      std::optional<char32_t> next_cp;
      if (pos < text.size()) {
        std::size_t peek = pos;
        next_cp = next_code_point(text, peek);
      }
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
  return apply_word_rules(std::move(result), {
                                                 {RE_CAPITALIZE_02, "I'm", "i'm"},
                                                 {RE_CAPITALIZE_03, "I've", "i've"},
                                                 {RE_CAPITALIZE_04, "I'll", "i'll"},
                                                 {RE_CAPITALIZE_05, "I'd", "i'd"},
                                                 {RE_CAPITALIZE_06, "I'd've", "i'd've"},
                                             });
}

}  // namespace kavel
