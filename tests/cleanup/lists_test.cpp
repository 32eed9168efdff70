#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class SpokenLists : public testing::TestWithParam<StageCase> {};

TEST_P(SpokenLists, FormatsListCues) { EXPECT_EQ(kavel::format_spoken_lists(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SpokenLists,
    testing::Values(
        StageCase{"Groceries bullet point eggs bullet point milk", "Groceries\n- eggs\n- milk"},
        StageCase{"bullet point eggs", "- eggs"},
        StageCase{"Tasks bullet point: build sub bullet, details nested item tests",
                  "Tasks\n- build\n  - details\n  - tests"},
        StageCase{"item one apples item two pears", "1. apples\n2. pears"},
        StageCase{"list item 1 a item 2, b item 3: c", "list\n1. a\n2. b\n3. c"},
        StageCase{"Item 3, done", "Item 3, done"},
        StageCase{"item one a item Three b", "1. a\n3. b"},
        StageCase{"First, wash. Second, dry.", "1. wash.\n2. dry."},
        StageCase{"firstly plan secondly build thirdly ship", "1. plan\n2. build\n3. ship"},
        StageCase{"First wash the cup.\nsecond dry it. Third, stack it", "1. wash the cup.\n2. dry it.\n3. stack it"},
        // An ordinal inside a sentence is an adjective.
        StageCase{"You never get a second chance to make a first impression.",
                  "You never get a second chance to make a first impression."},
        StageCase{"First, pick a second color. Second, paint it.", "1. pick a second color.\n2. paint it."},
        StageCase{"At first it failed, second try worked", "At first it failed, second try worked"},
        StageCase{"first we eat", "first we eat"},
        // The line-break tidy-up runs on every text.
        StageCase{"\n\nkeep \nthis\t\nas is", "keep\nthis\nas is"}));

}  // namespace
