#include "window/internal/overlay_placement.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kavel {
namespace {

struct PlacementCase {
  std::int32_t width;
  std::int32_t height;
  double scale;
  std::string position;
  OverlayPlacement expected;
};

class OverlayPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(OverlayPlacementTest, PlacesTheStripOnThePrimaryMonitor) {
  const PlacementCase& c = GetParam();
  OverlayPlacement got = overlay_placement(c.width, c.height, c.scale, c.position);
  EXPECT_EQ(got.width, c.expected.width);
  EXPECT_EQ(got.height, c.expected.height);
  EXPECT_EQ(got.x, c.expected.x);
  EXPECT_EQ(got.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, OverlayPlacementTest,
    ::testing::Values(PlacementCase{1920, 1080, 1.0, "bottom_center", {730, 928, 460, 92}},
                      PlacementCase{1920, 1080, 1.0, "top_center", {730, 28, 460, 92}},
                      PlacementCase{1920, 1080, 1.0, "top_right", {1428, 28, 460, 92}},
                      PlacementCase{1920, 1080, 1.5, "bottom_center", {615, 852, 690, 138}},
                      PlacementCase{1920, 1080, 1.5, "top_center", {615, 42, 690, 138}},
                      PlacementCase{1920, 1080, 1.5, "top_right", {1182, 42, 690, 138}},
                      // 992.5 and 1.25 * 60 = 75 truncate toward zero.
                      PlacementCase{2560, 1440, 1.25, "bottom_center", {992, 1250, 575, 115}},
                      // Exact, case-sensitive texts: anything else is bottom centre.
                      PlacementCase{1920, 1080, 1.0, "Top_Right", {730, 928, 460, 92}},
                      PlacementCase{1920, 1080, 1.0, "left", {730, 928, 460, 92}},
                      PlacementCase{1920, 1080, 1.0, "", {730, 928, 460, 92}},
                      // A monitor narrower than the strip puts it partly off the left edge.
                      PlacementCase{400, 300, 1.0, "bottom_center", {-30, 148, 460, 92}}));

TEST(ScaledPixelsTest, TruncatesTowardZeroAndClampsToThirtyTwoBits) {
  EXPECT_EQ(scaled_pixels(690.9), 690);
  EXPECT_EQ(scaled_pixels(-0.9), 0);
  EXPECT_EQ(scaled_pixels(-1.5), -1);
  EXPECT_EQ(scaled_pixels(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(scaled_pixels(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(scaled_pixels(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(scaled_pixels(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace kavel
