// Dictated punctuation and symbol words ("comma", "open paren", "at sign") become characters.
#include <array>

#include "cleanup/internal/prose_util.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

struct SpokenMark {
  CleanupPattern id;
  std::string_view mark;  // a replacement template
  RuleCue cue;
  bool also_a_noun = false;  // "a new line of products", "the trial period ends"
};

constexpr SpokenMark kSpokenMarks[] = {
    {RE_SPOKEN_PUNCT_01, "\n\n", {"paragraph"}},
    {RE_SPOKEN_PUNCT_02, "\n", {"line"}, true},
    {RE_SPOKEN_PUNCT_03, ".", {"period|stop"}, true},
    {RE_SPOKEN_PUNCT_04, ",", {"comma"}, true},
    {RE_SPOKEN_PUNCT_05, "?", {"question"}},
    {RE_SPOKEN_PUNCT_06, "!", {"exclamation"}, true},
    {RE_SPOKEN_PUNCT_07, ":", {"colon"}, true},
    {RE_SPOKEN_PUNCT_08, ";", {"semicolon"}},
    {RE_SPOKEN_PUNCT_09, "\"", {"quote"}},
    {RE_SPOKEN_PUNCT_10, "\"", {"quote"}},
    {RE_SPOKEN_PUNCT_11, "'", {"quote"}},
    {RE_SPOKEN_PUNCT_12, "'", {"quote"}},
    {RE_SPOKEN_PUNCT_13, "(", {"paren"}},
    {RE_SPOKEN_PUNCT_14, ")", {"paren"}},
    {RE_SPOKEN_PUNCT_15, "[", {"bracket"}},
    {RE_SPOKEN_PUNCT_16, "]", {"bracket"}},
    {RE_SPOKEN_PUNCT_17, "{", {"brace"}},
    {RE_SPOKEN_PUNCT_18, "}", {"brace"}},
    {RE_SPOKEN_PUNCT_19, "...", {"ellipsis|dot"}},
    {RE_SPOKEN_PUNCT_20, ".$1", {"dot"}},
    {RE_SPOKEN_PUNCT_21, "/", {"slash"}, true},
    {RE_SPOKEN_PUNCT_22, "\\", {"backslash"}},
    {RE_SPOKEN_PUNCT_23, "@", {"sign|symbol"}},
    {RE_SPOKEN_PUNCT_24, "#", {"hashtag|sign"}},
    {RE_SPOKEN_PUNCT_25, "$$", {"dollar"}},
    {RE_SPOKEN_PUNCT_26, "%", {"percent"}},
    {RE_SPOKEN_PUNCT_27, "&", {"ampersand|sign"}},
    {RE_SPOKEN_PUNCT_28, "*", {"asterisk|star"}},
    {RE_SPOKEN_PUNCT_29, "_", {"underscore"}},
    {RE_SPOKEN_PUNCT_30, "+", {"plus"}},
    {RE_SPOKEN_PUNCT_31, "=", {"equal"}},
    {RE_SPOKEN_PUNCT_32, " - ", {"dash"}, true},
};

constexpr std::array<std::string_view, 15> kDeterminers = {"a",   "an",   "the",   "this", "that", "my",   "your", "our",
                                                           "their", "his", "her", "its",  "each", "every", "same"};

bool is_word_code_point(char32_t cp) { return is_alphanumeric(cp) || cp == '-' || cp == '\''; }

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The start of the code point that ends at `end` (> 0).
std::size_t code_point_start_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

// The word ("trial", "30-day", "café") that ends at `end` once white space before it is skipped;
// `end` moves to the word's start. Empty at the start of the text or after punctuation.
std::string_view word_before(std::string_view text, std::size_t& end) {
  while (end > 0 && is_ascii_space(text[end - 1])) --end;
  const std::size_t stop = end;
  while (end > 0) {
    const std::size_t start = code_point_start_before(text, end);
    std::size_t pos = start;
    if (!is_word_code_point(next_code_point(text, pos)) || pos != end) break;
    end = start;
  }
  return text.substr(end, stop - end);
}

// The word that starts after the white space at `start`.
std::string_view word_after(std::string_view text, std::size_t start) {
  while (start < text.size() && is_ascii_space(text[start])) ++start;
  std::size_t stop = start;
  while (stop < text.size()) {
    std::size_t next = stop;
    if (!is_word_code_point(next_code_point(text, next))) break;
    stop = next;
  }
  return text.substr(start, stop - start);
}

bool is_determiner(std::string_view word) {
  for (std::string_view determiner : kDeterminers)
    if (equals_ignoring_ascii_case(word, determiner)) return true;
  return false;
}

// Whether one of the three words before `end` is a determiner, with only white space between
// them: the word at `end` then closes a noun phrase ("the trial", "a very long").
bool determiner_opens_phrase(std::string_view text, std::size_t end) {
  for (int words = 0; words < 3; ++words) {
    const std::string_view word = word_before(text, end);
    if (word.empty()) return false;
    if (is_determiner(word)) return true;
  }
  return false;
}

bool is_period_word(std::string_view match) {
  const std::string word = to_lower(trim(match));
  return word.starts_with("period") || word.starts_with("full");
}

// A punctuation word used as a noun in the sentence stays a word: right after a determiner
// ("a full stop"), right before "of" ("a dash of salt"), or, for "period", closing a noun phrase
// ("the trial period ends", "for a short period."). Said as the very last word of the text, with
// no mark of the recogniser's after it, "period" is the spoken mark ("I sent the report period").
bool reads_as_noun(const RegexCaptures& caps) {
  const RegexMatch match = caps.whole();
  std::size_t before = match.start;
  if (is_determiner(word_before(caps.subject, before))) return true;
  if (equals_ignoring_ascii_case(word_after(caps.subject, match.end), "of")) return true;
  if (!is_period_word(match.text)) return false;
  const bool said_last = !match.text.ends_with('.') && trim(caps.subject.substr(match.end)).empty();
  return !said_last && determiner_opens_phrase(caps.subject, match.start);
}

std::string replace_marks(const SpokenMark& spoken, std::string_view text) {
  const Regex& re = cleanup_pattern(spoken.id);
  if (!spoken.also_a_noun) return regex_replace_all(re, text, spoken.mark);
  return regex_replace_all_with(re, text, [&](const RegexCaptures& caps) {
    return reads_as_noun(caps) ? std::string(caps.whole().text) : regex_expand_template(spoken.mark, caps);
  });
}

}  // namespace

std::string convert_spoken_punctuation(std::string text) {
  CuedText cued(std::move(text));
  for (const SpokenMark& spoken : kSpokenMarks)
    cued.apply(spoken.cue, [&](std::string_view t) { return replace_marks(spoken, t); });
  // "hyphen" joins the words around it; a bare "dash" stands between spaces like the em dash.
  cued.apply({"hyphen"}, [](std::string_view t) { return replace_marks({RE_SPOKEN_HYPHEN, "-", {}}, t); });
  cued.apply({"dash"}, [](std::string_view t) { return replace_marks({RE_SPOKEN_DASH, " - ", {}, true}, t); });
  return std::move(cued.text);
}

}  // namespace kavel
