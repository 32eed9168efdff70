#pragma once
// The one regular-expression wrapper of the program. Patterns are written in the cleanup dialect
// and run on PCRE2 (UTF + UCP, JIT):
//   - \w \s \d \b and their negations have their Unicode meanings: \w is Alphabetic, marks (M),
//     decimal digits (Nd), connector punctuation (Pc) and Join_Control; \s is White_Space; \d is
//     Nd; \b is a boundary between a \w character and anything else (or a text end);
//   - ^ and $ match only at the very start and the very end of the text (never at a line break,
//     $ not before a final line feed); . matches everything but a line feed;
//   - alternation is leftmost-first; (?i) folds case by Unicode simple case folding.
// Everything else is handed to PCRE2 unchanged (named groups "(?<name>...)" included).
//
// Iteration never yields an empty match where the previous match ended; the search then moves
// on by one whole character. Text inserted by a replacement is never searched again.
//
// Matching is bounded (a match limit, a per-thread JIT stack of 1 MiB). An operation that runs
// into a bound, or is given text that is not valid UTF-8, changes nothing: replace gives the text
// back unchanged, search finds nothing, split gives the whole text as one piece. It logs a
// warning with target "kavel_lib::cleanup". Matching never throws (except what a caller's own
// replacement function throws) and never hangs.
//
// The text is checked for valid UTF-8 once per operation (the first PCRE2 call of each operation
// checks it; later calls on the same text skip the check), so callers need not guarantee it.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct RegexCode;  // the compiled PCRE2 pattern with its group names; immutable once built

// A compiled pattern. Cheap to copy; copies share one immutable compiled pattern, which any
// number of threads may match against at the same time.
struct Regex {
  std::shared_ptr<const RegexCode> code;
};

// One match: byte offsets into the searched text and the matched text (a view into it).
struct RegexMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view text;
};

// One match with its groups. Views point into the searched text, which must outlive them.
struct RegexCaptures {
  std::string_view subject;
  // Index 0 is the whole match; a group that did not take part is empty (nullopt).
  std::vector<std::optional<RegexMatch>> groups;
  std::shared_ptr<const RegexCode> code;  // for named-group look-ups

  // The group's text, or nullopt when the group does not exist or did not take part.
  std::optional<std::string_view> get(std::size_t index) const;
  std::optional<std::string_view> named(std::string_view name) const;
  // The group's text, or "" when the group does not exist or did not take part.
  std::string_view str(std::size_t index) const;
  RegexMatch whole() const { return *groups[0]; }
};

// Compiles a dialect pattern. `name` labels the pattern in warnings (defaults to the pattern
// text itself). The error text carries PCRE2's message and the offending offset.
std::expected<Regex, std::string> regex_compile(std::string_view pattern, std::string_view name = {});

// The pattern text as given to regex_compile, and the label used in warnings.
std::string_view regex_pattern(const Regex& re);
std::string_view regex_name(const Regex& re);
// Number of capture groups (group 0 not counted).
std::size_t regex_group_count(const Regex& re);

// Pattern text that matches exactly `phrase`: a backslash goes before each of
// # $ & ( ) * + - . ? [ \ ] ^ { | } ~ and every other character is copied unchanged.
std::string regex_escape(std::string_view phrase);

bool regex_is_match(const Regex& re, std::string_view text);
std::optional<RegexMatch> regex_find(const Regex& re, std::string_view text);
std::vector<RegexMatch> regex_find_all(const Regex& re, std::string_view text);
std::optional<RegexCaptures> regex_captures(const Regex& re, std::string_view text);
std::vector<RegexCaptures> regex_captures_all(const Regex& re, std::string_view text);

// The pieces between successive matches, including the piece before the first and the one after
// the last (pieces may be empty; a text without a match is one piece).
std::vector<std::string_view> regex_split(const Regex& re, std::string_view text);

// Replacement templates: "$$" is one "$"; "${name}" and "$name" (name = the longest run of
// ASCII letters, digits and "_") refer to a group, by number when the name is all digits (0 is
// the whole match) and otherwise by group name. A group that does not exist or did not take part
// inserts nothing (so does a number too large to be a group). A "$" followed by anything else, or
// ending the template, stays "$". Every other character, backslash included, is copied as is.
std::string regex_expand_template(std::string_view replacement_template, const RegexCaptures& caps);

std::string regex_replace_all(const Regex& re, std::string_view text, std::string_view replacement_template);
std::string regex_replace_first(const Regex& re, std::string_view text, std::string_view replacement_template);

// Replacement inserted exactly as given: no "$" in it is ever read as a group reference. For
// texts that come from the user (snippets, dictionary entries).
std::string regex_replace_all_literal(const Regex& re, std::string_view text, std::string_view replacement);
std::string regex_replace_first_literal(const Regex& re, std::string_view text, std::string_view replacement);

// Replacement computed per match from its groups.
using RegexReplacer = std::function<std::string(const RegexCaptures&)>;
std::string regex_replace_all_with(const Regex& re, std::string_view text, const RegexReplacer& replacer);
std::string regex_replace_first_with(const Regex& re, std::string_view text, const RegexReplacer& replacer);

}  // namespace kavel
