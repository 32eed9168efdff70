// Developer mode: spoken programming vocabulary ("fat arrow", "open paren", "dash dash verbose")
// becomes symbols. The case styles run first, so identifiers are joined before the operators.
#include "cleanup/stages.h"
#include "cleanup/words_util.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {

std::string format_code_operators(std::string text) {
  using enum CleanupPattern;
  text = apply_case_styles(std::move(text));
  // Strict comparisons before the plain ones, "dash dash" before "dash" and "minus minus",
  // "dot dot slash" before "dot slash".
  text = apply_word_rules(std::move(text), {
      {RE_CODE_OP_01, " => "},
      {RE_CODE_OP_02, " -> "},
      {RE_CODE_OP_03, " === "},
      {RE_CODE_OP_04, " !== "},
      {RE_CODE_OP_05, " == "},
      {RE_CODE_OP_06, " != "},
      {RE_CODE_OP_07, " += "},
      {RE_CODE_OP_08, " -= "},
      {RE_CODE_OP_09, " *= "},
      {RE_CODE_OP_10, " /= "},
      {RE_CODE_OP_11, " && "},
      {RE_CODE_OP_12, " || "},
      {RE_CODE_OP_13, "::"},
      {RE_CODE_OP_14, " ?? "},
      {RE_CODE_OP_15, "?."},
      {RE_CODE_OP_16, "```"},
      {RE_CODE_OP_17, " {"},
      {RE_CODE_OP_18, "} "},
      {RE_CODE_OP_19, "["},
      {RE_CODE_OP_20, "]"},
      {RE_CODE_OP_21, "("},
      {RE_CODE_OP_22, ")"},
      {RE_CODE_OP_23, "console.log"},
      {RE_CODE_OP_24, "println!"},
      {RE_CODE_OP_25, ";"},
      {RE_CODE_OP_26, "--$1"},
      {RE_CODE_OP_27, "-$1"},
      {RE_CODE_OP_28, "cd .."},
      {RE_CODE_OP_29, "../"},
      {RE_CODE_OP_30, "./"},
      {RE_CODE_OP_31, "git add ."},
      {RE_CODE_OP_32, "->"},
      {RE_CODE_OP_33, " >= "},
      {RE_CODE_OP_34, " <= "},
      {RE_CODE_OP_35, "++"},
      {RE_CODE_OP_36, "--"},
      {RE_CODE_OP_37, " := "},
      {RE_CODE_OP_38, " |> "},
      {RE_CODE_OP_39, "..."},
      {RE_CODE_OP_40, " & "},
      {RE_CODE_OP_41, " | "},
      {RE_CODE_OP_42, " ^ "},
      {RE_CODE_OP_43, " << "},
      {RE_CODE_OP_44, " >> "},
      {RE_CODE_OP_45, "::<>"},
      {RE_CODE_OP_46, " %= "},
  });
  text = regex_replace_all(cleanup_pattern(RE_MULTI_SPACE), text, " ");
  replace_all_substrings(text, " ;", ";");
  replace_all_substrings(text, "{ }", "{}");
  replace_all_substrings(text, "[ ]", "[]");
  replace_all_substrings(text, "( )", "()");
  return std::string(trim(text));
}

}  // namespace kavel
