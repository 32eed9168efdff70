#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class SpokenEmojis : public testing::TestWithParam<StageCase> {};

TEST_P(SpokenEmojis, InsertsEmojis) { EXPECT_EQ(kavel::insert_spoken_emojis(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SpokenEmojis,
    testing::Values(
        // The emoji comes with a space on each side; the spacing stage tidies up later.
        StageCase{"ship it rocket emoji", "ship it  \U0001F680 "},
        StageCase{"the fire emoji is lit", " \U0001F525  is lit"},
        StageCase{"red heart emoji", "red  \u2764\uFE0F "},
        StageCase{"crying laughing emoji", "crying  \U0001F602 "},
        StageCase{"green check emoji", "green  \u2705 "},
        StageCase{"party popper emoji", " \U0001F389 "},
        StageCase{"FIRE EMOJI", " \U0001F525 "},
        StageCase{"100 emoji and salute emoji", " \U0001F4AF  and  \U0001FAE1 "},
        StageCase{"fire  emoji", "fire  emoji"},
        StageCase{"emoji", "emoji"},
        StageCase{"pizza emoji", "pizza emoji"},
        StageCase{"campfire emoji", "campfire emoji"}));

}  // namespace
