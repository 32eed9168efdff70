#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class CaseStyles : public testing::TestWithParam<StageCase> {};

TEST_P(CaseStyles, RestylesTheWordsAfterAPhrase) {
  EXPECT_EQ(kavel::apply_case_styles(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, CaseStyles,
    testing::Values(
        StageCase{"camel case get user name", "getUserName"},
        StageCase{"pascal case web server", "WebServer"},
        StageCase{"constant case max retries", "MAX_RETRIES"},
        StageCase{"in screaming snake case api key", "API_KEY"},
        StageCase{"snake case max retry count", "max_retry_count"},
        StageCase{"kebab case Main Nav Bar", "main-nav-bar"},
        StageCase{"dash case a b", "a-b"},
        StageCase{"all caps warning", "WARNING"},
        StageCase{"in lowercase HELLO ΟΔΟΣ", "hello οδος"},
        StageCase{"uppercase straße", "STRASSE"},
        StageCase{"title case state-of-the-art design", "State Of The Art Design"},
        StageCase{"capital case émile zola", "émile Zola"},
        StageCase{"camel case version 2 notes", "version2Notes"},
        StageCase{"snake case file.name", "file.name"},
        StageCase{"Camel Case my_var-name", "myVarName"}));

INSTANTIATE_TEST_SUITE_P(
    RunEnds, CaseStyles,
    testing::Values(
        StageCase{"let in camel case user name equals 5", "let userName equals 5"},
        StageCase{"use snake case for user id", "use for_user_id"},
        StageCase{"camel case hello, world", "hello world"},
        StageCase{"all caps warning period", "WARNING period"},
        StageCase{"all caps stop with care", "STOP WITH CARE"},
        StageCase{"camel case -- foo", "camel case -- foo"},
        StageCase{"write it in camel case", "write it in camel case"},
        StageCase{"camel case equals x", "camel case equals x"},
        StageCase{"a camel case b, then snake case c d", "a b then c_d"},
        StageCase{"", ""}));

INSTANTIATE_TEST_SUITE_P(
    PhraseMustStandAlone, CaseStyles,
    testing::Values(
        StageCase{"xcamel case foo", "xcamel case foo"},
        StageCase{"xcamel case foo camel case bar", "xcamel case foo camel case bar"},
        // A phrase inside a longer word is no phrase: nothing is lost.
        StageCase{"the text is uppercased by the tool.", "the text is uppercased by the tool."},
        StageCase{"lowercases everything", "lowercases everything"},
        StageCase{"all capsule titles", "all capsule titles"},
        StageCase{"(camel case foo bar)", "(fooBar"}));

}  // namespace
