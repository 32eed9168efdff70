// What speech models emit for silence or noise, and the words a speaker takes back.
#include "cleanup/stages.h"
#include "cleanup/words_util.h"

namespace kavel {

using enum CleanupPattern;

// A removed sound tag leaves one space so the words around it stay apart; spacing is tidied
// near the end of the pipeline.
std::string remove_hallucinations(std::string text) {
  return apply_word_rules(std::move(text), {
                                               {RE_HALLUCINATION_01, " ", "[|("},
                                               {RE_HALLUCINATION_02, "", "watching|subscribe|subtitles|translated"},
                                           });
}

// Each rule drops the correction phrase together with the word or words it takes back.
std::string apply_self_corrections(std::string text) {
  return apply_word_rules(std::move(text), {
                                               {RE_SELF_CORRECTION_01, "", "actually"},
                                               {RE_SELF_CORRECTION_02, "", "scratch"},
                                               {RE_SELF_CORRECTION_03, "", "wait"},
                                               {RE_SELF_CORRECTION_04, "", "mean"},
                                               {RE_SELF_CORRECTION_05, "", "rather"},
                                               {RE_SELF_CORRECTION_06, "", "actually"},
                                           });
}

}  // namespace kavel
