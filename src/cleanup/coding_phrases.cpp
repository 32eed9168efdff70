// Spoken developer shorthand: comment markers, fenced code blocks, arrows, glyphs, mentions and
// two stock e-mail sentences.
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// "code block sql: ..." names the language first, "sql code block ..." last.
std::string fenced_code_block(const RegexCaptures& caps) {
  const std::string_view language = caps.get(1) ? caps.str(1) : caps.str(2);
  return "```" + to_lower(language) + "\n" + std::string(trim(caps.str(3))) + "\n```";
}

constexpr NamedRule kCommentRules[] = {
    {RE_CODING_01, "// TODO: $1", {"comment"}}, {RE_CODING_02, "// FIXME: $1", {"comment"}},
    {RE_CODING_03, "// NOTE: $1", {"comment"}}, {RE_CODING_04, "// BUG: $1", {"comment"}},
    {RE_CODING_05, "/// $1", {"comment|docstring"}}, {RE_CODING_06, "// $1", {"comment"}},
};

constexpr NamedRule kSymbolAndPhraseRules[] = {
    {RE_CODING_08, " <--> ", {"arrow"}},
    {RE_CODING_09, " ==> ", {"arrow"}},
    {RE_CODING_10, " --> ", {"arrow"}},
    {RE_CODING_11, " <-- ", {"arrow"}},
    {RE_CODING_12, " \u2605 ", {"star"}},
    {RE_CODING_13, " \u2713 ", {"glyph"}},
    {RE_CODING_14, " \u2717 ", {"glyph"}},
    {RE_CODING_15, "@channel", {"channel"}},
    {RE_CODING_16, "@here", {"here"}},
    {RE_CODING_17, "@everyone", {"everyone"}},
    {RE_CODING_18, "Please find the attached document.", {"attached"}},
    {RE_CODING_19, "Please let me know if you have any questions.", {"questions"}},
};

}  // namespace

std::string format_code_comments(std::string text) {
  CuedText cued(std::move(text));
  apply_named_rules(cued, kCommentRules);
  cued.apply({"block"}, [](std::string_view t) {
    return regex_replace_all_with(cleanup_pattern(RE_CODING_07), t, fenced_code_block);
  });
  apply_named_rules(cued, kSymbolAndPhraseRules);
  return std::move(cued.text);
}

}  // namespace kavel
