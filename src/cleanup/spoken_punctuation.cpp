// Dictated punctuation and symbol words ("comma", "open paren", "at sign") become characters.
#include "cleanup/stages.h"
#include "cleanup/words_util.h"

namespace kavel {

std::string convert_spoken_punctuation(std::string text) {
  using enum CleanupPattern;
  text = apply_word_rules(std::move(text), {
      {RE_SPOKEN_PUNCT_01, "\n\n"},
      {RE_SPOKEN_PUNCT_02, "\n"},
      {RE_SPOKEN_PUNCT_03, "."},
      {RE_SPOKEN_PUNCT_04, ","},
      {RE_SPOKEN_PUNCT_05, "?"},
      {RE_SPOKEN_PUNCT_06, "!"},
      {RE_SPOKEN_PUNCT_07, ":"},
      {RE_SPOKEN_PUNCT_08, ";"},
      {RE_SPOKEN_PUNCT_09, "\""},
      {RE_SPOKEN_PUNCT_10, "\""},
      {RE_SPOKEN_PUNCT_11, "'"},
      {RE_SPOKEN_PUNCT_12, "'"},
      {RE_SPOKEN_PUNCT_13, "("},
      {RE_SPOKEN_PUNCT_14, ")"},
      {RE_SPOKEN_PUNCT_15, "["},
      {RE_SPOKEN_PUNCT_16, "]"},
      {RE_SPOKEN_PUNCT_17, "{"},
      {RE_SPOKEN_PUNCT_18, "}"},
      {RE_SPOKEN_PUNCT_19, "..."},
      {RE_SPOKEN_PUNCT_20, ".$1"},
      {RE_SPOKEN_PUNCT_21, "/"},
      {RE_SPOKEN_PUNCT_22, "\\"},
      {RE_SPOKEN_PUNCT_23, "@"},
      {RE_SPOKEN_PUNCT_24, "#"},
      {RE_SPOKEN_PUNCT_25, "$$"},
      {RE_SPOKEN_PUNCT_26, "%"},
      {RE_SPOKEN_PUNCT_27, "&"},
      {RE_SPOKEN_PUNCT_28, "*"},
      {RE_SPOKEN_PUNCT_29, "_"},
      {RE_SPOKEN_PUNCT_30, "+"},
      {RE_SPOKEN_PUNCT_31, "="},
      {RE_SPOKEN_PUNCT_32, " - "},
  });
  // "hyphen" joins the words around it; a bare "dash" stands between spaces like the em dash.
  text = apply_runtime_rule(std::move(text), R"re((?i)\s*\bhyphen\b\s*)re", "-");
  return apply_runtime_rule(std::move(text), R"re((?i)\s*\bdash\b\s*)re", " - ");
}

}  // namespace kavel
