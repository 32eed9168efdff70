// Developer mode: spoken programming vocabulary ("fat arrow", "open paren", "dash dash verbose")
// becomes symbols. The case styles run first, so identifiers are joined before the operators.
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// Strict comparisons before the plain ones, "dash dash" before "dash" and "minus minus",
// "dot dot slash" before "dot slash".
constexpr NamedRule kOperatorRules[] = {
    {RE_CODE_OP_01, " => ", {"arrow|rocket"}},
    {RE_CODE_OP_02, " -> ", {"arrow"}},
    {RE_CODE_OP_03, " === ", {"equal"}},
    {RE_CODE_OP_04, " !== ", {"equal"}},
    {RE_CODE_OP_05, " == ", {"equal"}},
    {RE_CODE_OP_06, " != ", {"equal"}},
    {RE_CODE_OP_07, " += ", {"equal"}},
    {RE_CODE_OP_08, " -= ", {"equal"}},
    {RE_CODE_OP_09, " *= ", {"equal"}},
    {RE_CODE_OP_10, " /= ", {"equal"}},
    {RE_CODE_OP_11, " && ", {"logical|ampersand"}},
    {RE_CODE_OP_12, " || ", {"logical|pipe"}},
    {RE_CODE_OP_13, "::", {"colon|scope"}},
    {RE_CODE_OP_14, " ?? ", {"nullish|question"}},
    {RE_CODE_OP_15, "?.", {"chaining|question"}},
    {RE_CODE_OP_16, "```", {"backtick"}},
    {RE_CODE_OP_17, " {", {"curly|brace"}},
    {RE_CODE_OP_18, "} ", {"curly|brace"}},
    {RE_CODE_OP_19, "[", {"bracket"}},
    {RE_CODE_OP_20, "]", {"bracket"}},
    {RE_CODE_OP_21, "(", {"paren"}},
    {RE_CODE_OP_22, ")", {"paren"}},
    {RE_CODE_OP_23, "console.log", {"console"}},
    {RE_CODE_OP_24, "println!", {"print"}},
    {RE_CODE_OP_25, ";", {"semicolon"}},
    {RE_CODE_OP_26, "--$1", {"dash"}},
    {RE_CODE_OP_27, "-$1", {"dash|hyphen"}},
    {RE_CODE_OP_28, "cd ..", {"dot"}},
    {RE_CODE_OP_29, "../", {"slash"}},
    {RE_CODE_OP_30, "./", {"slash"}},
    {RE_CODE_OP_31, "git add .", {"git"}},
    {RE_CODE_OP_32, "->", {"arrow"}},
    {RE_CODE_OP_33, " >= ", {"greater"}},
    {RE_CODE_OP_34, " <= ", {"less"}},
    {RE_CODE_OP_35, "++", {"plus"}},
    {RE_CODE_OP_36, "--", {"minus"}},
    {RE_CODE_OP_37, " := ", {"walrus"}},
    {RE_CODE_OP_38, " |> ", {"pipe"}},
    {RE_CODE_OP_39, "...", {"operator"}},
    {RE_CODE_OP_40, " & ", {"bitwise"}},
    {RE_CODE_OP_41, " | ", {"bitwise"}},
    {RE_CODE_OP_42, " ^ ", {"bitwise"}},
    {RE_CODE_OP_43, " << ", {"shift"}},
    {RE_CODE_OP_44, " >> ", {"shift"}},
    {RE_CODE_OP_45, "::<>", {"turbo"}},
    {RE_CODE_OP_46, " %= ", {"equal"}},
};

}  // namespace

std::string format_code_operators(std::string text) {
  text = apply_case_styles(std::move(text));
  text = apply_named_rules(std::move(text), kOperatorRules);
  text = regex_replace_all(cleanup_pattern(RE_MULTI_SPACE), text, " ");
  replace_all_substrings(text, " ;", ";");
  replace_all_substrings(text, "{ }", "{}");
  replace_all_substrings(text, "[ ]", "[]");
  replace_all_substrings(text, "( )", "()");
  return std::string(trim(text));
}

}  // namespace kavel
