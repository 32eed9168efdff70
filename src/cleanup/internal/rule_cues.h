#pragma once
// Cue tests of the cleanup rules. Most rules cannot match unless the text holds one of a few
// words, and looking for those words costs far less than a pattern scan of the whole text, so
// each rule runs only when its cue is present. A cue is a necessary condition for a match, never
// a sufficient one: a rule whose cue is present still runs its pattern.
//
// Cues look at a folded copy of the text: ASCII letters in lower case; the long s and the Kelvin
// sign (which case-insensitive patterns take for "s" and "k") as "s" and "k"; the capital I with
// dot above (which full lower-casing turns into "i" and a combining dot) as "i"; every decimal digit
// (of any script, with the other number characters) as "0"; every run of white space as one
// space, so that "\s+" in a pattern is one space in a cue.
//
// Cue syntax: words separated by '|', any one of which must occur. In a word, "0" stands for any
// digit, "_" for an optional space, a leading "<" for a word start and a trailing ">" for a word
// end (no ASCII letter, digit or "_" beside the word).
#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cleanup/internal/patterns.h"

namespace kavel {

struct CueText {
  std::string folded;
  // A number character beyond ASCII was folded to "0". Some of those (superscripts, fractions)
  // are no word characters, so word boundaries are then not checked.
  bool folded_other_numbers = false;
  // Which bytes and which pairs of adjacent bytes occur in `folded`: most cue words are ruled
  // out by these without a search. The pairs are of ASCII bytes (cue words are ASCII); every
  // other byte counts as 0x7F there, which no cue word holds.
  std::bitset<256> bytes;
  std::bitset<128 * 128> byte_pairs;
};

CueText fold_cue_text(std::string_view text);
// The same for a new text, reusing `cues`' storage (stages refold after every rewrite).
void refold_cue_text(CueText& cues, std::string_view text);

// What a rule needs before it can match: one of `words` (empty: no word needed), one of `also`
// (empty: nothing more), and a digit anywhere when `digit` is set.
struct RuleCue {
  constexpr RuleCue() = default;
  constexpr RuleCue(std::string_view words_, bool digit_ = false, std::string_view also_ = {})
      : words(words_), digit(digit_), also(also_) {}

  std::string_view words;
  bool digit = false;
  std::string_view also;
};

bool cue_present(const CueText& cues, const RuleCue& cue);

// The text of a stage with its folded copy kept in step.
struct CuedText {
  std::string text;
  CueText cues;

  explicit CuedText(std::string initial) : text(std::move(initial)), cues(fold_cue_text(text)) {}

  // Rewrites the text with `rewrite` (text in, text out) when the cue is present.
  template <typename Rewrite>
  void apply(const RuleCue& cue, Rewrite&& rewrite) {
    if (!cue_present(cues, cue)) return;
    std::string rewritten = rewrite(std::string_view(text));
    if (rewritten == text) return;
    text = std::move(rewritten);
    refold_cue_text(cues, text);
  }
};

// Whether a case-insensitive match of the fixed phrase `phrase` (a user's snippet trigger or
// dictionary word, not cue syntax) may be in the text, or the phrase in the text lower-cased. A
// phrase beyond ASCII is always tried: its case variants are not folded.
bool phrase_may_occur(const CueText& cues, std::string_view phrase);

// Some stages decide on what was said: a rule of theirs runs only when the text they were given,
// lower-cased (full mapping), holds one of a few phrases, so "item three" alone starts no
// numbered list and "fire  emoji" (two spaces) stays as spoken. That is the stage's own
// condition, which a cue test never is; the cue test only spares lower-casing a text that
// cannot hold the phrase.
struct SpokenText {
  SpokenText(std::string_view text_, const CueText& cues_) : text(text_), cues(cues_) {}

  std::string_view text;
  const CueText& cues;               // folded from `text`
  std::optional<std::string> lower;  // `text` lower-cased, made when a phrase first needs it
};

// Whether the lower-cased text contains one of `phrases`: lower-case ASCII phrases with '|'
// between them, compared as they are (no cue syntax).
bool holds_phrase(SpokenText& spoken, std::string_view phrases);
bool holds_phrase(std::string_view text, std::string_view phrases);

// A named pattern, its replacement template, and what every match of it needs.
struct NamedRule {
  CleanupPattern id;
  std::string_view replacement_template;
  RuleCue cue;
};

// Every rule in order (replace-all), each on the result of the one before.
void apply_named_rules(CuedText& cued, std::span<const NamedRule> rules);
std::string apply_named_rules(std::string text, std::span<const NamedRule> rules);

// Tests switch the cue tests off to check that they never change a result; a stage with a cue
// test of its own asks cue_tests_enabled() first.
void set_cue_tests_enabled(bool enabled);
bool cue_tests_enabled();

}  // namespace kavel
