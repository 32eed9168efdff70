#include "cleanup/internal/utilities.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"

namespace {

using Cells = std::vector<std::string>;

struct CellsCase {
  const char* row;
  std::size_t position;
  Cells cells;
};

class SplitTableCells : public testing::TestWithParam<CellsCase> {};

TEST_P(SplitTableCells, YieldsTrimmedNonEmptyCells) {
  const CellsCase& c = GetParam();
  EXPECT_EQ(kavel::split_table_cells(c.row, c.position), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SplitTableCells,
    testing::Values(CellsCase{"name column age.", 0, {"Name", "Age"}},
                    CellsCase{"alice column 30", 1, {"alice", "30"}},
                    CellsCase{"a Next Column b", 2, {"a", "b"}},
                    CellsCase{"a column column b", 0, {"A", "B"}},
                    CellsCase{"a column ... column b", 1, {"a", "b"}},
                    CellsCase{"U.S. column x", 1, {"U.S", "x"}},
                    CellsCase{"ßig column x", 0, {"SSig", "X"}},
                    CellsCase{"  whole row.. ", 3, {"whole row"}},
                    CellsCase{" .. ", 0, {}},
                    // "columns" is another word, not the separator.
                    CellsCase{"two columns", 0, {"Two columns"}}));

TEST(CaseWords, FullUnicodeMappingsKeepCountAndOrder) {
  EXPECT_EQ(kavel::uppercase_words({"straße", "ok"}), (Cells{"STRASSE", "OK"}));
  EXPECT_EQ(kavel::lowercase_words({"ΟΔΟΣ", "Ab"}), (Cells{"οδος", "ab"}));
  EXPECT_TRUE(kavel::uppercase_words({}).empty());
  EXPECT_TRUE(kavel::lowercase_words({}).empty());
}

TEST(RandomUuidV4, FirstCallAtOrBeforeTheEpochGivesTheKnownValue) {
  const auto epoch = kavel::WallClock::time_point{};
  for (const auto start : {epoch, epoch - std::chrono::hours(24 * 400)}) {
    kavel::VirtualClock clock{start};
    kavel::set_uuid_call_counter(1);
    EXPECT_EQ(kavel::random_uuid_v4(), "f62d005c-1f1f-4e23-b4bb-969723f10b87");
  }
}

TEST(RandomUuidV4, EveryCallDiffersAndHasVersionAndVariant) {
  kavel::VirtualClock clock;  // time stands still: only the counter changes the value
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = kavel::random_uuid_v4();
    ASSERT_EQ(uuid.size(), 36u);
    for (std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(uuid[dash], '-') << uuid;
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
    EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef-"), std::string::npos) << uuid;
    EXPECT_EQ(uuid.substr(19), "b4bb-969723f10b87") << "second stream is fixed before 2554";
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
