// Spoken Markdown directions in Markdown syntax: headings, block quotes, task items, a rule,
// emphasis, braces, angle brackets, backticks, a footnote and an author-year citation.
#include <fmt/format.h>

#include <string_view>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// A block-level direction in its three places: at the text start (first match only), after
// line breaks and after a sentence end.
struct BlockRule {
  std::string_view cue;
  CleanupPattern at_start;
  std::string_view start_replacement;
  CleanupPattern after_break;
  std::string_view break_template;
  CleanupPattern after_sentence;
  std::string_view sentence_template;
};

constexpr BlockRule kBlockRules[] = {
    {"heading|header", RE_MARKDOWN_01, "# ", RE_MARKDOWN_02, "$1# ", RE_MARKDOWN_03, "$1\n\n# "},
    {"heading|header", RE_MARKDOWN_04, "## ", RE_MARKDOWN_05, "$1## ", RE_MARKDOWN_06, "$1\n\n## "},
    {"heading|header", RE_MARKDOWN_07, "### ", RE_MARKDOWN_08, "$1### ", RE_MARKDOWN_09, "$1\n\n### "},
    {"heading|header", RE_MARKDOWN_10, "#### ", RE_MARKDOWN_11, "$1#### ", RE_MARKDOWN_12, "$1\n\n#### "},
    {"block", RE_MARKDOWN_13, "> ", RE_MARKDOWN_14, "$1> ", RE_MARKDOWN_15, "$1\n\n> "},
    {"item|check", RE_MARKDOWN_16, "- [ ] ", RE_MARKDOWN_17, "$1- [ ] ", RE_MARKDOWN_18, "$1\n- [ ] "},
    {"completed|done task|checked item", RE_MARKDOWN_19, "- [x] ", RE_MARKDOWN_20, "$1- [x] ", RE_MARKDOWN_21,
     "$1\n- [x] "},
};

struct InlineRule {
  CleanupPattern id;
  std::string_view replacement_template;
  RuleCue cue;
};

constexpr InlineRule kInlineRules[] = {
    {RE_MARKDOWN_22, "---", {"horizontal rule|divider line|markdown divider"}},
    {RE_MARKDOWN_23, "**$1**", {"end bold|unbold|close bold"}},
    {RE_MARKDOWN_24, "**$1**", {"<make", false, "bold>"}},
    {RE_MARKDOWN_25, "*$1*", {"end italic|unitalic|close italic"}},
    {RE_MARKDOWN_26, "*$1*", {"<make", false, "italic"}},
    {RE_MARKDOWN_27, "`$1`", {"end code|close code"}},
    {RE_MARKDOWN_28, "~~$1~~", {"end strikethrough|close strikethrough|end cross out"}},
    {RE_MARKDOWN_29, "{", {"brace|bracket"}},
    {RE_MARKDOWN_30, "}", {"brace|bracket"}},
    {RE_MARKDOWN_31, "<", {"angle bracket"}},
    {RE_MARKDOWN_32, ">", {"angle bracket"}},
    {RE_MARKDOWN_33, "```", {"backtick"}},
    {RE_MARKDOWN_34, "`", {"backtick|back tick"}},
    {RE_MARKDOWN_35, "[^1]: $1", {"footnote"}},
};

std::string citation(const RegexCaptures& caps) {
  return fmt::format("({}, {})", upper_first(caps.str(1)), caps.str(2));
}

}  // namespace

std::string format_markdown(std::string text) {
  CuedText cued(std::move(text));
  for (const BlockRule& rule : kBlockRules) {
    cued.apply({rule.cue}, [&](std::string_view t) {
      return regex_replace_first(cleanup_pattern(rule.at_start), t, rule.start_replacement);
    });
    cued.apply({rule.cue}, [&](std::string_view t) { return replace_named(rule.after_break, t, rule.break_template); });
    cued.apply({rule.cue},
               [&](std::string_view t) { return replace_named(rule.after_sentence, t, rule.sentence_template); });
  }
  for (const InlineRule& rule : kInlineRules)
    cued.apply(rule.cue, [&](std::string_view t) { return replace_named(rule.id, t, rule.replacement_template); });
  cued.apply({"citation", true},
             [](std::string_view t) { return regex_replace_all_with(cleanup_pattern(RE_MARKDOWN_36), t, citation); });
  return std::move(cued.text);
}

}  // namespace kavel
