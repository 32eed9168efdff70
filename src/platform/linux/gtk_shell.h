#pragma once
// What the rest of the Linux layer (and its desktop tests) may ask of the GTK shell beyond
// platform/shell.h and platform/shell_app.h, which the shell implements: the main thread and its
// queue, and a few services the tests drive. No GTK or WebKit type appears in this header;
// everything here may be called from any thread unless it says otherwise.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::platform::linux_layer {

// Whether run_shell is running its loop.
bool shell_running();
bool on_main_thread();

using MainTask = std::move_only_function<void()>;

// Normal: after the current event, before drawing. Idle: once input, drawing and the web views'
// own work are done.
enum class MainPriority { Normal, Idle };

// Queues `task` on the main loop. When no loop runs the task is handed back untouched, so the
// caller can release what it holds or run it another way.
std::expected<void, MainTask> post_to_main(MainTask task, MainPriority priority = MainPriority::Normal);

// Asks the window to close, as its close button would; the close handler decides.
std::expected<void, std::string> close_window(std::string_view label);

// The default window icon as PNG bytes; nullopt when the site has none.
std::optional<std::string> default_icon_png();

// The deep-link service's current link(s), replaced by a forwarded launch.
std::vector<std::string> current_deep_links();

// Runs `body` as the body of an async function in the page of `label` and hands the awaited
// result (JSON text) or the error to `done` on the main thread. For the desktop tests.
void evaluate_in_page(std::string_view label, std::string body,
                      std::function<void(std::expected<std::string, std::string>)> done);

}  // namespace kavel::platform::linux_layer
