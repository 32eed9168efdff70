#pragma once
// What the icon and its menu do when used; create_tray installs these as the platform's handlers.
#include <string_view>

#include "platform/tray.h"

namespace kavel {

inline constexpr std::string_view kTrayId = "main-tray";
inline constexpr std::string_view kTrayLogTarget = "kavel_lib::tray";

// A left click (button released) shows and focuses a hidden settings window and hides a visible
// one; every other icon event is ignored.
void on_tray_icon_event(const platform::TrayIconEvent& event);

// "open_settings": shows and focuses the settings window. "pause_resume": flips the `is_paused`
// preference the way the toggle_pause command does and sends "settings-updated". "quit": ends
// the application with exit code 0. Other ids do nothing.
void on_tray_menu_event(std::string_view item_id);

}  // namespace kavel
