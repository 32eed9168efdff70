#pragma once
// The tray icon and its menu: the way back to the settings window after it was closed, a pause
// switch for dictation, and the only way to end the process.
//
// How to use it: call create_tray() once from the set-up hook, on the main thread, after the
// settings state is registered, and hand tray_follow_settings to the settings' handle; the icon
// then handles its own clicks and menu items on the main thread. Log target "kavel_lib::tray".
#include <expected>
#include <string>

namespace kavel {

struct AppSettings;  // settings/settings.h

// Builds the icon ("Kavel", the default window icon) with the items "Open Kavel", "Pause
// Dictation" and "Quit Kavel". The pause item reads "Resume Dictation" while `is_paused` is on,
// however it was switched. Called once by the set-up hook, on the main thread, after the settings
// state is registered.
std::expected<void, std::string> create_tray();

// Set-up hands this to the settings (init_settings_app_handle), so that whatever changes
// `is_paused` (the pause item, the page's switch, a spoken command) changes the pause item's text.
// Does nothing before create_tray has made the icon.
void tray_follow_settings(const AppSettings& settings);

}  // namespace kavel
