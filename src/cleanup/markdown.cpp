// Spoken Markdown directions in Markdown syntax: headings, block quotes, task items, a rule,
// emphasis, braces, angle brackets, backticks, a footnote and an author-year citation.
#include <fmt/format.h>

#include <string_view>

#include "cleanup/numbers_util.h"
#include "cleanup/patterns.h"
#include "cleanup/stages.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// A block-level direction in its three places: at the text start (first match only), after
// line breaks and after a sentence end.
struct BlockRule {
  CleanupPattern at_start;
  std::string_view start_replacement;
  CleanupPattern after_break;
  std::string_view break_template;
  CleanupPattern after_sentence;
  std::string_view sentence_template;
};

constexpr BlockRule kBlockRules[] = {
    {RE_MARKDOWN_01, "# ", RE_MARKDOWN_02, "$1# ", RE_MARKDOWN_03, "$1\n\n# "},
    {RE_MARKDOWN_04, "## ", RE_MARKDOWN_05, "$1## ", RE_MARKDOWN_06, "$1\n\n## "},
    {RE_MARKDOWN_07, "### ", RE_MARKDOWN_08, "$1### ", RE_MARKDOWN_09, "$1\n\n### "},
    {RE_MARKDOWN_10, "#### ", RE_MARKDOWN_11, "$1#### ", RE_MARKDOWN_12, "$1\n\n#### "},
    {RE_MARKDOWN_13, "> ", RE_MARKDOWN_14, "$1> ", RE_MARKDOWN_15, "$1\n\n> "},
    {RE_MARKDOWN_16, "- [ ] ", RE_MARKDOWN_17, "$1- [ ] ", RE_MARKDOWN_18, "$1\n- [ ] "},
    {RE_MARKDOWN_19, "- [x] ", RE_MARKDOWN_20, "$1- [x] ", RE_MARKDOWN_21, "$1\n- [x] "},
};

struct InlineRule {
  CleanupPattern id;
  std::string_view replacement_template;
};

constexpr InlineRule kInlineRules[] = {
    {RE_MARKDOWN_22, "---"},  {RE_MARKDOWN_23, "**$1**"}, {RE_MARKDOWN_24, "**$1**"},  {RE_MARKDOWN_25, "*$1*"},
    {RE_MARKDOWN_26, "*$1*"}, {RE_MARKDOWN_27, "`$1`"},   {RE_MARKDOWN_28, "~~$1~~"},  {RE_MARKDOWN_29, "{"},
    {RE_MARKDOWN_30, "}"},    {RE_MARKDOWN_31, "<"},      {RE_MARKDOWN_32, ">"},      {RE_MARKDOWN_33, "```"},
    {RE_MARKDOWN_34, "`"},    {RE_MARKDOWN_35, "[^1]: $1"},
};

std::string citation(const RegexCaptures& caps) {
  return fmt::format("({}, {})", upper_first(caps.str(1)), caps.str(2));
}

}  // namespace

std::string format_markdown(std::string text) {
  for (const BlockRule& rule : kBlockRules) {
    text = regex_replace_first(cleanup_pattern(rule.at_start), text, rule.start_replacement);
    text = replace_named(rule.after_break, text, rule.break_template);
    text = replace_named(rule.after_sentence, text, rule.sentence_template);
  }
  for (const InlineRule& rule : kInlineRules) text = replace_named(rule.id, text, rule.replacement_template);
  return regex_replace_all_with(cleanup_pattern(RE_MARKDOWN_36), text, citation);
}

}  // namespace kavel
