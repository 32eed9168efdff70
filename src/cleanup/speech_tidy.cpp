// Natural-speech tidy-up: hesitation fillers, words spoken twice, and question marks for texts
// that open like a question.
#include <ranges>

#include "cleanup/internal/prose_util.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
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

bool is_sentence_mark(char c) { return c == '.' || c == '!' || c == '?'; }

bool is_closing_mark(char c) { return c == '"' || c == '\'' || c == ')' || c == ']'; }

// Ends in ".", "!", "?" or "…", maybe followed by one closing quote or bracket.
bool ends_with_sentence_mark(std::string_view text) {
  if (text.ends_with("\u201D") || text.ends_with("\u2019")) text.remove_suffix(3);
  else if (!text.empty() && is_closing_mark(text.back())) text.remove_suffix(1);
  return text.ends_with("\u2026") || (!text.empty() && is_sentence_mark(text.back()));
}

// Byte offset where the last sentence starts: after the last end mark (with its closing quote
// or bracket) that white space follows, or after the last line break.
std::size_t last_sentence_start(std::string_view text) {
  for (std::size_t pos = text.size(); pos > 0; --pos) {
    const char c = text[pos - 1];
    if (c == '\n') return pos;
    const bool space_follows = pos < text.size() && (text[pos] == ' ' || text[pos] == '\t');
    if (space_follows && ends_with_sentence_mark(text.substr(0, pos))) return pos;
  }
  return 0;
}

// Byte offset just past the run of alphanumeric characters (or of other characters) at `pos`.
std::size_t end_of_run(std::string_view text, std::size_t pos, bool alphanumeric) {
  while (pos < text.size()) {
    std::size_t next = pos;
    if (is_alphanumeric(next_code_point(text, next)) != alphanumeric) break;
    pos = next;
  }
  return pos;
}

// Past a word's letters and any apostrophe with letters after it: "you've" is one word.
std::size_t end_of_word(std::string_view text, std::size_t start) {
  std::size_t end = end_of_run(text, start, true);
  while (true) {
    std::size_t next = end;
    if (text.substr(end).starts_with('\'')) ++next;
    else if (text.substr(end).starts_with("\u2019")) next += 3;
    else break;
    const std::size_t letters_end = end_of_run(text, next, true);
    if (letters_end == next) break;
    end = letters_end;
  }
  return end;
}

// Words that English repeats on purpose ("I had had enough", "I know that that works").
bool is_grammatical_repeat(std::string_view word) {
  for (std::string_view repeat : {"had", "that", "is"})
    if (equals_ignoring_ascii_case(word, repeat)) return true;
  return false;
}

}  // namespace

// "you know" counts as a filler only between commas or closing a sentence after a comma, and
// "like" only between commas, opening the text or beside a hesitation sound, so "I like it" and
// "As many of you know" keep their words. Removed fillers leave spaces that the spacing stage
// collapses.
std::string strip_filler_words(std::string text) {
  static constexpr NamedRule kFillerRules[] = {
      {RE_FILLER_01, ",", {"know"}}, {RE_FILLER_02, "$1", {"know"}}, {RE_FILLER_03, ",", {"like"}},
      {RE_FILLER_04, " ", {"like"}}, {RE_FILLER_05, "", {"like"}},  {RE_FILLER_OPENING, "$1$2", {"um|uh"}},
      {RE_FILLER_06, " ", {"um|uh"}},
  };
  return apply_named_rules(std::move(text), kFillerRules);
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
    const std::size_t word_end = end_of_word(in, word_start);
    const std::string_view word = in.substr(word_start, word_end - word_start);
    pos = word_end;
    if (have_previous && is_white_space_only(separator) && equals_ignoring_ascii_case(word, previous_word) &&
        !is_grammatical_repeat(word)) {
      continue;
    }
    out.append(separator);
    out.append(word);
    previous_word = word;
    have_previous = true;
  }
  return out;
}

// The recogniser punctuates its sentences: a text whose last sentence already has an end mark
// keeps it. Only a last sentence without one (or cut off at ",", ":" or ";") that opens with a
// question word gets a question mark.
std::string punctuate_questions(std::string text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty() || ends_with_sentence_mark(trimmed)) return text;
  std::string_view body = trimmed;
  while (!body.empty() && std::string_view(",:;").find(body.back()) != std::string_view::npos) {
    body = trim_end(body.substr(0, body.size() - 1));
  }
  const std::string lower = to_lower(trim(body.substr(last_sentence_start(body))));
  std::string_view sentence = lower;
  if (sentence.starts_with("please ")) sentence.remove_prefix(7);
  if (!regex_is_match(question_start(), sentence)) return text;
  return std::string(body) + '?';
}

}  // namespace kavel
