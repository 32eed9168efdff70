#pragma once
// Where the overlay strip goes on the primary monitor for an `overlay_position` preference.
#include <cstdint>
#include <string_view>

namespace kavel {

struct OverlayPlacement {
  std::int32_t x = 0;  // physical pixels from the primary monitor's top-left corner
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A logical length scaled to physical pixels: truncated toward zero and clamped to the signed
// 32-bit range; a value that is not a number gives 0.
std::int32_t scaled_pixels(double value);

// The overlay (460 x 92 logical pixels) on a monitor of `width` x `height` physical pixels at
// `scale`: "top_right" (32 from the right edge, 28 from the top), "top_center" (28 from the
// top), anything else centred 60 above the bottom edge. The position text is compared exactly.
OverlayPlacement overlay_placement(std::int32_t width, std::int32_t height, double scale, std::string_view position);

}  // namespace kavel
