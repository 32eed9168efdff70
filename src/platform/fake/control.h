#pragma once
// Control hooks of the platform test doubles. Only tests (and kavel-ipc) include this.

#include <optional>
#include <string>
#include <vector>

#include "platform/power.h"
#include "platform/tray.h"

namespace kavel::platform::fake {

// Returns every double to its initial state; call between tests that script the fakes.
void reset_all();

// ---- Tray, power notifications, browser opener, URL scheme (platform/tray.h, power.h,
// opener.h, url_scheme.h) ----
// Initially a default window icon exists, nothing fails, no tray, no watch, nothing opened.
void reset_desktop();
void set_default_window_icon(bool available);
void fail_tray_creation(std::optional<std::string> error);
// The spec of the created tray icon, or null before create_tray_icon succeeded.
const TrayIconSpec* created_tray();
// Call the handlers given to create_tray_icon on the calling thread; false without a tray.
bool choose_tray_menu_item(const std::string& item_id);
bool send_tray_icon_event(const TrayIconEvent& event);
// watch_power_events fails at once with this text until called with std::nullopt.
void fail_power_watch(std::optional<std::string> error);
// Waits (up to 10 s) until a watch_power_events call is watching.
bool wait_for_power_watch();
// Hands the event to the running watch and returns once its handler is done; false when none
// is watching.
bool deliver_power_event(PowerEvent event);
// Makes the running watch return.
void stop_power_watch();
// Links open_in_browser accepted, in order.
std::vector<std::string> opened_links();
void fail_open_in_browser(std::optional<std::string> error);
std::vector<std::string> registered_url_schemes();
void fail_url_scheme_registration(std::optional<std::string> error);

}  // namespace kavel::platform::fake
