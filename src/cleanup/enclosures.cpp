// Spoken enclosures: "in quotes hello world end quote" gives "hello world" in double quotes,
// "in parentheses optional" gives "(optional)".
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

struct Enclosure {
  CleanupPattern pattern;
  std::string_view open;
  std::string_view close;
  RuleCue cue;
  bool guarded = false;   // group 1 is spoken punctuation's "open quote", group 2 the enclosed text
};

// Each closed form before the open form of the same marks, so a spoken closing phrase is
// honoured when there is one.
constexpr Enclosure kEnclosures[] = {
    {RE_ENCLOSURE_GUARDED_01, "\"", "\"", {"quote"}, true},
    {RE_ENCLOSURE_02, "\"", "\"", {"quote"}},
    {RE_ENCLOSURE_GUARDED_03, "'", "'", {"quote"}, true},
    {RE_ENCLOSURE_04, "'", "'", {"quote"}},
    {RE_ENCLOSURE_05, "(", ")", {"paren"}},
    {RE_ENCLOSURE_06, "(", ")", {"paren"}},
    {RE_ENCLOSURE_07, "[", "]", {"bracket"}},
    {RE_ENCLOSURE_08, "[", "]", {"bracket"}},
    {RE_ENCLOSURE_09, "{", "}", {"brace|bracket"}},
    {RE_ENCLOSURE_10, "{", "}", {"brace|bracket"}},
    {RE_ENCLOSURE_11, "`", "`", {"backtick"}},
    {RE_ENCLOSURE_12, "`", "`", {"backtick"}},
};

std::string enclose(const Enclosure& enclosure, const RegexCaptures& caps) {
  // "open quote ... close quote" is left to spoken punctuation, which turns each phrase into
  // its mark; taken here, the bare "quote" would open and leave the word "open" behind.
  if (enclosure.guarded && caps.get(1)) return std::string(caps.str(0));
  const std::string_view enclosed = trim(caps.str(enclosure.guarded ? 2 : 1));
  return std::string(enclosure.open) + std::string(enclosed) + std::string(enclosure.close);
}

}  // namespace

std::string apply_enclosure_phrases(std::string text) {
  CuedText cued(std::move(text));
  for (const Enclosure& enclosure : kEnclosures) {
    cued.apply(enclosure.cue, [&](std::string_view t) {
      return regex_replace_all_with(cleanup_pattern(enclosure.pattern), t,
                                    [&](const RegexCaptures& caps) { return enclose(enclosure, caps); });
    });
  }
  return std::move(cued.text);
}

}  // namespace kavel
