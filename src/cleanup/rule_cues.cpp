#include "cleanup/internal/rule_cues.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

std::atomic<bool> g_cue_tests_enabled{true};

// The folded form of each ASCII byte; a space stands for all white space.
constexpr std::array<char, 128> kFoldedAscii = [] {
  std::array<char, 128> table{};
  for (int c = 0; c < 128; ++c) {
    char folded = static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') folded = static_cast<char>(c - 'A' + 'a');
    if (c >= '0' && c <= '9') folded = '0';
    if (c == ' ' || (c >= '\t' && c <= '\r')) folded = ' ';
    table[c] = folded;
  }
  return table;
}();

void fold_text(std::string_view text, std::string& out, bool& folded_other_numbers) {
  out.resize(text.size());  // folding never lengthens the text
  std::size_t length = 0;
  const auto put = [&](char folded) {
    if (folded != ' ' || length == 0 || out[length - 1] != ' ') out[length++] = folded;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      put(kFoldedAscii[byte]);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    if (is_white_space(cp)) {
      put(' ');
    } else if (cp == U'\u017F') {
      put('s');
    } else if (cp == U'\u212A') {
      put('k');
    } else if (cp == U'\u0130') {
      put('i');
    } else if (is_alphanumeric(cp) && !is_alphabetic(cp)) {
      put('0');  // decimal digits of every script are numbers that are not letters
      folded_other_numbers = true;
    } else {
      for (std::size_t i = start; i < pos; ++i) out[length++] = text[i];
    }
  }
  out.resize(length);
}

std::size_t pair_index(unsigned char first, unsigned char second) {
  return std::min<unsigned>(first, 0x7F) * 128u + std::min<unsigned>(second, 0x7F);
}

// Clears the bits of the previous folded text one by one: for a dictation of a few sentences
// that is cheaper than clearing the whole pair table.
void clear_bits(CueText& cues) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(cues.folded.data());
  for (std::size_t i = 0; i < cues.folded.size(); ++i) {
    cues.bytes[bytes[i]] = false;
    if (i > 0) cues.byte_pairs[pair_index(bytes[i - 1], bytes[i])] = false;
  }
}

void set_bits(CueText& cues) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(cues.folded.data());
  for (std::size_t i = 0; i < cues.folded.size(); ++i) {
    cues.bytes[bytes[i]] = true;
    if (i > 0) cues.byte_pairs[pair_index(bytes[i - 1], bytes[i])] = true;
  }
}

// The stages of a cleanup fold their input one after another, and most of them pass on the text
// they were given: each thread keeps its last fold, and a fold of the same text copies it. (The
// empty text and the empty fold agree from the start.)
struct LastFold {
  std::string text;
  CueText cues;
};

LastFold& last_fold() {
  thread_local LastFold last;
  return last;
}

bool is_word_byte(char c) { return (c >= 'a' && c <= 'z') || c == '0' || c == '_'; }

// `literal` (no cue syntax left in it) at a place that meets the word-boundary flags.
bool literal_present(const CueText& cues, std::string_view literal, bool word_start, bool word_end) {
  if (cues.folded_other_numbers) word_start = word_end = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(literal.data());
  if (literal.size() == 1 && !word_start && !word_end) return cues.bytes.test(bytes[0]);
  const bool ascii = std::ranges::all_of(literal, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  for (std::size_t i = 1; ascii && i < literal.size(); ++i)
    if (!cues.byte_pairs.test(pair_index(bytes[i - 1], bytes[i]))) return false;
  if (ascii && literal.size() == 2 && !word_start && !word_end) return true;
  const std::string& folded = cues.folded;
  for (std::size_t pos = folded.find(literal); pos != std::string::npos; pos = folded.find(literal, pos + 1)) {
    const std::size_t end = pos + literal.size();
    const bool starts_word = pos == 0 || !is_word_byte(folded[pos - 1]);
    const bool ends_word = end == folded.size() || !is_word_byte(folded[end]);
    if ((!word_start || starts_word) && (!word_end || ends_word)) return true;
  }
  return false;
}

// Expands each "_" into nothing and into a space.
bool variants_present(const CueText& cues, std::string& word, std::size_t from, bool word_start, bool word_end) {
  const std::size_t optional = word.find('_', from);
  if (optional == std::string::npos) return literal_present(cues, word, word_start, word_end);
  word[optional] = ' ';
  if (variants_present(cues, word, optional + 1, word_start, word_end)) return true;
  word.erase(optional, 1);
  const bool found = variants_present(cues, word, optional, word_start, word_end);
  word.insert(optional, 1, '_');
  return found;
}

bool word_present(const CueText& cues, std::string_view word) {
  const bool word_start = word.starts_with('<');
  const bool word_end = word.size() > 1 && word.ends_with('>');
  if (word_start) word.remove_prefix(1);
  if (word_end) word.remove_suffix(1);
  std::string expanded(word);
  return variants_present(cues, expanded, 0, word_start, word_end);
}

// Whether `present` holds for one of the '|'-separated alternatives.
template <typename Test>
bool any_alternative(std::string_view alternatives, Test&& present) {
  while (true) {
    const std::size_t bar = alternatives.find('|');
    if (present(alternatives.substr(0, bar))) return true;
    if (bar == std::string_view::npos) return false;
    alternatives.remove_prefix(bar + 1);
  }
}

bool any_word_present(const CueText& cues, std::string_view words) {
  return any_alternative(words, [&](std::string_view word) { return word_present(cues, word); });
}

}  // namespace

CueText fold_cue_text(std::string_view text) {
  CueText cues;
  refold_cue_text(cues, text);
  return cues;
}

void refold_cue_text(CueText& cues, std::string_view text) {
  LastFold& last = last_fold();
  if (last.text == text) {
    cues = last.cues;
    return;
  }
  clear_bits(cues);
  cues.folded_other_numbers = false;
  fold_text(text, cues.folded, cues.folded_other_numbers);
  set_bits(cues);
  last.text.assign(text);
  last.cues = cues;
}

bool cue_present(const CueText& cues, const RuleCue& cue) {
  if (!cue_tests_enabled()) return true;
  if (cue.digit && !cues.bytes.test('0')) return false;
  if (!cue.words.empty() && !any_word_present(cues, cue.words)) return false;
  return cue.also.empty() || any_word_present(cues, cue.also);
}

bool phrase_may_occur(const CueText& cues, std::string_view phrase) {
  if (!cue_tests_enabled()) return true;
  const bool ascii = std::ranges::all_of(phrase, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return true;
  std::string folded_phrase;
  bool folded_other_numbers = false;
  fold_text(phrase, folded_phrase, folded_other_numbers);
  return literal_present(cues, folded_phrase, false, false);
}

bool holds_phrase(SpokenText& spoken, std::string_view phrases) {
  return any_alternative(phrases, [&](std::string_view phrase) {
    if (!phrase_may_occur(spoken.cues, phrase)) return false;
    if (!spoken.lower) spoken.lower = to_lower(spoken.text);
    return spoken.lower->contains(phrase);
  });
}

bool holds_phrase(std::string_view text, std::string_view phrases) {
  const CueText cues = fold_cue_text(text);
  SpokenText spoken(text, cues);
  return holds_phrase(spoken, phrases);
}

void apply_named_rules(CuedText& cued, std::span<const NamedRule> rules) {
  for (const NamedRule& rule : rules) {
    cued.apply(rule.cue, [&](std::string_view text) {
      return regex_replace_all(cleanup_pattern(rule.id), text, rule.replacement_template);
    });
  }
}

std::string apply_named_rules(std::string text, std::span<const NamedRule> rules) {
  CuedText cued(std::move(text));
  apply_named_rules(cued, rules);
  return std::move(cued.text);
}

void set_cue_tests_enabled(bool enabled) { g_cue_tests_enabled.store(enabled, std::memory_order_relaxed); }

bool cue_tests_enabled() { return g_cue_tests_enabled.load(std::memory_order_relaxed); }

}  // namespace kavel
