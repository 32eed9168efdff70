#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class TranslationDirective : public testing::TestWithParam<StageCase> {};

TEST_P(TranslationDirective, AnswersFromThePhrasebook) {
  EXPECT_EQ(kavel::apply_translation_directive(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationDirective,
    testing::Values(
        StageCase{"translate to spanish: Good Morning", "Buenos días."},
        StageCase{"Translate to French: thank you.", "Merci."},
        StageCase{"in german: hello\nmore text", "Guten Tag.more text"},
        StageCase{"translate to spanish: good morning everyone", "translate to spanish: good morning everyone"},
        StageCase{"in japanese: goodbye", "さようなら。"},
        StageCase{"in spanish: goodbye", "in spanish: goodbye"},
        StageCase{"in hindi:  thank you very much ", "बहुत-बहुत धन्यवाद।"},
        StageCase{"translate to russian: hello", "translate to russian: hello"},
        StageCase{"I live in spain: hello", "I live in spain: hello"},
        StageCase{"I speak in french: thanks", "I speak Merci."},
        StageCase{"in italian: hi. in chinese: welcome.", "Ciao. 欢迎。"},
        StageCase{"deja vu, et cetera", "déjà vu, etc."},
        StageCase{"pens, paper, et cetera. Then", "pens, paper, etc. Then"},
        StageCase{"Vis a vis the Doppelganger, Bon  Appetit", "vis-à-vis the doppelgänger, bon appétit"},
        StageCase{"an Ad  Hoc, Bona Fide fix", "an ad hoc, bona fide fix"}));

}  // namespace
