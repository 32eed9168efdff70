#include "window/internal/overlay_placement.h"

#include <cmath>
#include <limits>

namespace kavel {
namespace {

constexpr double kWidth = 460;
constexpr double kHeight = 92;
constexpr double kTopMargin = 28;
constexpr double kRightMargin = 32;
constexpr double kBottomMargin = 60;

// Signed 32-bit arithmetic that wraps instead of overflowing.
std::int32_t wrap(std::int64_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

std::int32_t scaled_pixels(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  if (value <= low) return std::numeric_limits<std::int32_t>::min();
  if (value >= high) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(value));
}

OverlayPlacement overlay_placement(std::int32_t width, std::int32_t height, double scale, std::string_view position) {
  OverlayPlacement placement;
  placement.width = scaled_pixels(kWidth * scale);
  placement.height = scaled_pixels(kHeight * scale);
  const std::int32_t centred_x = wrap(std::int64_t{width} - placement.width) / 2;
  if (position == "top_right") {
    placement.x = wrap(std::int64_t{width} - wrap(std::int64_t{placement.width} + scaled_pixels(kRightMargin * scale)));
    placement.y = scaled_pixels(kTopMargin * scale);
  } else if (position == "top_center") {
    placement.x = centred_x;
    placement.y = scaled_pixels(kTopMargin * scale);
  } else {
    placement.x = centred_x;
    placement.y = wrap(std::int64_t{height} - wrap(std::int64_t{placement.height} + scaled_pixels(kBottomMargin * scale)));
  }
  return placement;
}

}  // namespace kavel
