#pragma once
// The overlay window.
#include <string_view>

namespace kavel {

// Looks up the overlay window and sizes and places it by the position text ("top_center",
// "top_right", anything else bottom centre); nothing happens when there is no overlay window.
// Failures are logged here.
void reposition_overlay_window(std::string_view position);

}  // namespace kavel
