// Natural-speech tidy-up: hesitation fillers, words spoken twice, and question marks for texts
// that open like a question.
#include <ranges>

#include "cleanup/prose_util.h"
#include "cleanup/stages.h"
#include "cleanup/words_util.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// Sentence starters that make a text a question, in the order they are checked.
constexpr std::string_view QUESTION_WORDS =
    "who what where when why how which whose whom is are was were can could would should do does did have "
    "has had will won't can't couldn't wouldn't shouldn't isn't aren't wasn't weren't doesn't don't didn't "
    "haven't hasn't";

// A question word at the very start, ending there: "dogs" does not start with "do".
const Regex& question_start() {
  static const Regex pattern = [] {
    std::string text = "^(?:";
    for (const auto word : std::views::split(QUESTION_WORDS, ' ')) {
      if (text.size() > 4) text += '|';
      text += regex_escape(std::string_view(word.begin(), word.end()));
    }
    text += ")\\b";
    return runtime_cleanup_pattern(text).value();
  }();
  return pattern;
}

bool is_white_space_only(std::string_view text) { return trim(text).empty(); }

// Byte offset just past the run of alphanumeric characters (or of other characters) at `pos`.
std::size_t end_of_run(std::string_view text, std::size_t pos, bool alphanumeric) {
  while (pos < text.size()) {
    std::size_t next = pos;
    if (is_alphanumeric(next_code_point(text, next)) != alphanumeric) break;
    pos = next;
  }
  return pos;
}

}  // namespace

// "like" and "you know" count as fillers only next to a comma or a hesitation sound, so
// "I like it" keeps its verb. Removed fillers leave spaces that the spacing stage collapses.
std::string strip_filler_words(std::string text) {
  return apply_word_rules(std::move(text), {
                                               {RE_FILLER_01, ",", "know"},
                                               {RE_FILLER_02, " ", "know"},
                                               {RE_FILLER_03, ",", "like"},
                                               {RE_FILLER_04, " ", "like"},
                                               {RE_FILLER_05, "", "like"},
                                               {RE_FILLER_06, " ", ""},
                                           });
}

std::string dedupe_repeated_words(std::string text) {
  const std::string_view in = text;
  std::string out;
  out.reserve(in.size());
  std::string_view previous_word;
  bool have_previous = false;
  std::size_t pos = 0;
  while (pos < in.size()) {
    const std::size_t word_start = end_of_run(in, pos, false);
    const std::string_view separator = in.substr(pos, word_start - pos);
    if (word_start == in.size()) {
      out.append(separator);
      break;
    }
    const std::size_t word_end = end_of_run(in, word_start, true);
    const std::string_view word = in.substr(word_start, word_end - word_start);
    pos = word_end;
    if (have_previous && is_white_space_only(separator) && equals_ignoring_ascii_case(word, previous_word)) continue;
    out.append(separator);
    out.append(word);
    previous_word = word;
    have_previous = true;
  }
  return out;
}

std::string punctuate_questions(std::string text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty() || trimmed.ends_with('?')) return text;
  const std::string lower = to_lower(trimmed);
  std::string_view remainder = lower;
  if (remainder.starts_with("please ")) remainder.remove_prefix(7);
  if (!regex_is_match(question_start(), remainder)) return text;

  std::string_view body = trimmed;
  while (!body.empty() && std::string_view(",.:;").find(body.back()) != std::string_view::npos) body.remove_suffix(1);
  std::string result(trim_end(body));
  result += '?';
  return result;
}

}  // namespace kavel
