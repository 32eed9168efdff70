#pragma once
// The web-view shell's services that the core uses from any module: events to the front end,
// windows by label, the main thread's task queue, the async pool and the application's exit. The
// application's configuration, life cycle and IPC calls are in platform/shell_app.h. The real
// shell lives in platform/linux; platform/fake is a scriptable double (platform/fake/control.h).
#include <expected>
#include <functional>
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

// Runs `task` on the main thread, after the tasks posted before it.
void post_to_main_thread(std::move_only_function<void()> task);

// Runs `task` on a worker thread of the async pool.
std::expected<void, std::string> spawn_async(std::move_only_function<void()> task);

}  // namespace kavel::platform
