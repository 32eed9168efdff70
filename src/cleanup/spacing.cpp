// The last tidy-up of a rewritten text: spaces around punctuation, quotes and brackets, symbols
// joined to their words, dashes, runs of spaces and empty lines.
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// True when the "#" at `pos` belongs to a run of "#" that opens a line: a Markdown heading
// marker, whose space must stay.
bool opens_heading(std::string_view text, std::size_t pos) {
  while (pos > 0 && text[pos - 1] == '#') --pos;
  return pos == 0 || text[pos - 1] == '\n';
}

// "# tag" becomes "#tag"; "## Notes" at the start of a line stays a heading.
std::string join_hash_signs(std::string_view text) {
  return regex_replace_all_with(cleanup_pattern(RE_SPACING_12), text, [](const RegexCaptures& caps) {
    const RegexMatch whole = caps.whole();
    if (opens_heading(caps.subject, whole.start)) return std::string(whole.text);
    return "#" + std::string(caps.str(1));
  });
}

// A comma directly followed by a letter gets a space; "1,000" keeps its digits together.
std::string space_after_commas(std::string text) {
  std::size_t pos = text.find(',');
  if (pos == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t copied = 0;
  for (; pos != std::string::npos; pos = text.find(',', pos + 1)) {
    if (pos + 1 >= text.size()) break;
    std::size_t next = pos + 1;
    if (!is_alphabetic(next_code_point(text, next))) continue;
    out.append(text, copied, pos + 1 - copied);
    out += ' ';
    copied = pos + 1;
  }
  out.append(text, copied);
  return out;
}

constexpr NamedRule kSpacingRules[] = {
    {RE_SPACING_01, "$1", {}},      {RE_SPACING_02, ",", {","}},    {RE_SPACING_03, "\"$1\"", {"\""}},
    {RE_SPACING_04, "($1", {"("}},  {RE_SPACING_05, "$1)", {")"}},  {RE_SPACING_06, "[$1", {"["}},
    {RE_SPACING_07, "$1]", {"]"}},  {RE_SPACING_08, "{$1", {"{"}},  {RE_SPACING_09, "$1}", {"}"}},
    {RE_SPACING_10, "$1@$2", {"@"}}, {RE_SPACING_11, "@$1", {"@"}},
};

constexpr NamedRule kSymbolRules[] = {{RE_SPACING_13, "$$$1", {"$"}}, {RE_SPACING_14, "$1%", {"%"}}};

// White space is folded away in the cue text, so these rules have no cue.
constexpr NamedRule kWhiteSpaceRules[] = {{RE_MULTI_SPACE, " ", {}}, {RE_SPACING_16, "\n\n", {}}};

std::string trim_ends(std::string_view text) {
  text = trim(text);
  while (!text.empty() && (text.front() == ',' || text.front() == ';')) text.remove_prefix(1);
  return std::string(trim(text));
}

}  // namespace

std::string normalize_spacing(std::string text) {
  replace_all_substrings(text, "\u2014", "-");
  replace_all_substrings(text, "\u2013", "-");
  text = apply_named_rules(std::move(text), kSpacingRules);
  if (text.find('#') != std::string::npos) text = join_hash_signs(text);
  text = apply_named_rules(std::move(text), kSymbolRules);
  text = space_after_commas(std::move(text));
  text = apply_named_rules(std::move(text), kWhiteSpaceRules);
  return trim_ends(text);
}

}  // namespace kavel
