// Dictated punctuation and symbol words ("comma", "open paren", "at sign") become characters.
#include "cleanup/stages.h"
#include "cleanup/words_util.h"

namespace kavel {

std::string convert_spoken_punctuation(std::string text) {
  using enum CleanupPattern;
  text = apply_word_rules(std::move(text), {
      {RE_SPOKEN_PUNCT_01, "\n\n", "paragraph"},
      {RE_SPOKEN_PUNCT_02, "\n", "line"},
      {RE_SPOKEN_PUNCT_03, ".", "period|stop"},
      {RE_SPOKEN_PUNCT_04, ",", "comma"},
      {RE_SPOKEN_PUNCT_05, "?", "question"},
      {RE_SPOKEN_PUNCT_06, "!", "exclamation"},
      {RE_SPOKEN_PUNCT_07, ":", "colon"},
      {RE_SPOKEN_PUNCT_08, ";", "semicolon"},
      {RE_SPOKEN_PUNCT_09, "\"", "quote"},
      {RE_SPOKEN_PUNCT_10, "\"", "quote"},
      {RE_SPOKEN_PUNCT_11, "'", "quote"},
      {RE_SPOKEN_PUNCT_12, "'", "quote"},
      {RE_SPOKEN_PUNCT_13, "(", "paren"},
      {RE_SPOKEN_PUNCT_14, ")", "paren"},
      {RE_SPOKEN_PUNCT_15, "[", "bracket"},
      {RE_SPOKEN_PUNCT_16, "]", "bracket"},
      {RE_SPOKEN_PUNCT_17, "{", "brace"},
      {RE_SPOKEN_PUNCT_18, "}", "brace"},
      {RE_SPOKEN_PUNCT_19, "...", "ellipsis|dot"},
      {RE_SPOKEN_PUNCT_20, ".$1", "dot"},
      {RE_SPOKEN_PUNCT_21, "/", "slash"},
      {RE_SPOKEN_PUNCT_22, "\\", "backslash"},
      {RE_SPOKEN_PUNCT_23, "@", "sign|symbol"},
      {RE_SPOKEN_PUNCT_24, "#", "hashtag|sign"},
      {RE_SPOKEN_PUNCT_25, "$$", "dollar"},
      {RE_SPOKEN_PUNCT_26, "%", "percent"},
      {RE_SPOKEN_PUNCT_27, "&", "ampersand|sign"},
      {RE_SPOKEN_PUNCT_28, "*", "asterisk|star"},
      {RE_SPOKEN_PUNCT_29, "_", "underscore"},
      {RE_SPOKEN_PUNCT_30, "+", "plus"},
      {RE_SPOKEN_PUNCT_31, "=", "equal"},
      {RE_SPOKEN_PUNCT_32, " - ", "dash"},
  });
  // "hyphen" joins the words around it; a bare "dash" stands between spaces like the em dash.
  const std::string folded = fold_for_cues(text);
  if (has_cue(folded, "hyphen")) text = apply_runtime_rule(std::move(text), R"re((?i)\s*\bhyphen\b\s*)re", "-");
  if (has_cue(folded, "dash")) text = apply_runtime_rule(std::move(text), R"re((?i)\s*\bdash\b\s*)re", " - ");
  return text;
}

}  // namespace kavel
