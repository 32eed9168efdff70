// What speech models emit for silence or noise, and the words a speaker takes back.
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// A removed sound tag leaves one space so the words around it stay apart; spacing is tidied
// near the end of the pipeline.
constexpr NamedRule kHallucinationRules[] = {
    {RE_HALLUCINATION_01, " ", {"[|("}},
    {RE_HALLUCINATION_02, "$1$2", {"watching|subscribe|subtitles|translated"}},
    {RE_HALLUCINATION_03, "", {"watching|subscribe"}},
};

// Each rule drops the correction phrase together with the word or words it takes back.
constexpr NamedRule kSelfCorrectionRules[] = {
    {RE_SELF_CORRECTION_01, "", {"actually"}}, {RE_SELF_CORRECTION_02, "", {"scratch"}},
    {RE_SELF_CORRECTION_03, "", {"wait"}},     {RE_SELF_CORRECTION_04, "", {"mean"}},
    {RE_SELF_CORRECTION_05, "", {"rather"}},   {RE_SELF_CORRECTION_06, "", {"actually"}},
};

}  // namespace

std::string remove_hallucinations(std::string text) { return apply_named_rules(std::move(text), kHallucinationRules); }

std::string apply_self_corrections(std::string text) {
  return apply_named_rules(std::move(text), kSelfCorrectionRules);
}

}  // namespace kavel
