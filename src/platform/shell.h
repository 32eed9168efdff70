#pragma once
// The web-view shell's services that the core uses from any module: events to the front end,
// windows by label, the main thread's task queue, the async pool and the application's exit. The
// application's configuration, life cycle and IPC calls are in platform/shell_app.h. The real
// shell lives in platform/linux; platform/fake is a scriptable double (platform/fake/control.h).
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavel::platform {

// Asks the event loop to end the process with `code`.
void exit_app(int code);

// ---- events, windows, threads ---------------------------------------------------------------

// Sends the event `name` with the JSON text `payload_json` to every web view. Safe from any thread.
std::expected<void, std::string> emit_event(std::string_view name, std::string_view payload_json);

// Windows by label ("settings", "overlay"). Safe from any thread: the work is handed to the main
// thread's event loop.
bool window_exists(std::string_view label);
std::expected<void, std::string> show_window(std::string_view label);
std::expected<void, std::string> hide_window(std::string_view label);
std::expected<void, std::string> focus_window(std::string_view label);
// Shows the window above the others without moving the keyboard focus to it.
std::expected<void, std::string> show_window_inactive(std::string_view label);
std::expected<bool, std::string> is_window_visible(std::string_view label);
std::expected<void, std::string> set_window_decorations(std::string_view label, bool on);
std::expected<void, std::string> set_window_shadow(std::string_view label, bool on);
// Sizes and positions in physical pixels; positions from the primary monitor's top-left corner.
std::expected<void, std::string> set_window_size(std::string_view label, int width, int height);
std::expected<void, std::string> set_window_position(std::string_view label, int x, int y);

// The application's default window icon (the bundle icon; the tray shows it too).
bool has_default_window_icon();
std::expected<void, std::string> set_window_default_icon(std::string_view label);

// Called on the main thread when the user asks to close the window; returning true keeps the
// window (it is not destroyed). Replaces an earlier handler.
void set_close_request_handler(std::string_view label, std::function<bool()> handler);

struct Monitor {
  int width = 0;  // physical pixels
  int height = 0;
  double scale = 1.0;
};

// The primary monitor; none when the system reports none.
std::optional<Monitor> primary_monitor();

// Runs `task` on the main thread, after the tasks posted before it.
void post_to_main_thread(std::move_only_function<void()> task);
// The same, once nothing more urgent waits on the main thread (input, drawing, the windows' own
// work): for work that must not hold up what the user sees.
void post_to_main_thread_when_idle(std::move_only_function<void()> task);
// The same, once the first window's page has loaded and is on the screen (or has had a few seconds
// to): for start-up work that would otherwise compete with that page for the main thread.
void post_to_main_thread_after_first_page(std::move_only_function<void()> task);

// Runs `task` on a worker thread of the async pool.
std::expected<void, std::string> spawn_async(std::move_only_function<void()> task);

}  // namespace kavel::platform
