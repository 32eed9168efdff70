#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class SpokenTable : public testing::TestWithParam<StageCase> {};

TEST_P(SpokenTable, RendersAPipeTable) { EXPECT_EQ(kavel::format_spoken_table(GetParam().input), GetParam().expected); }

// Only header cells are capitalised; data cells stay as spoken.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpokenTable,
    testing::Values(
        StageCase{"Team table headers name column role new row Ann column lead new row Bob column dev",
                  "Team\n\n| Name | Role |\n| --- | --- |\n| Ann | lead |\n| Bob | dev |"},
        StageCase{"create table header a column b column c new row x",
                  "| A | B | C |\n| --- | --- | --- |\n| x |  |  |"},
        StageCase{"table headers name new row Ann column lead", "| Name | Col 2 |\n| --- | --- |\n| Ann | lead |"},
        StageCase{"table headers one. column two..", "| One | Two |\n| --- | --- |"},
        StageCase{"markdown table headers a next row b next column c",
                  "| A | Col 2 |\n| --- | --- |\n| b | c |"},
        // An empty first piece: the first row with cells is the header and is capitalised.
        StageCase{"table headers new row x column y new row z", "| X | Y |\n| --- | --- |\n| z |  |"},
        StageCase{"see the table header", "see the table header"},
        StageCase{"the table headers. new row", "the table headers. new row"},
        StageCase{"table headers ... new row .", "table headers ... new row ."}));

}  // namespace
