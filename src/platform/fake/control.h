#pragma once
// Control hooks of the platform test doubles. Only tests (and kavel-ipc) include this.
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell_app.h"

namespace kavel::platform::fake {

// Returns every double to its initial state; call between tests that script the fakes.
void reset_all();

// ---- shell ----------------------------------------------------------------------------------

struct EmittedEvent {
  std::string name;
  std::string payload_json;
};

struct FakeWindow {
  bool visible = false;
  bool focused = false;
};

// Events sent so far, in order.
std::vector<EmittedEvent> emitted_events();
// Called for every event sent from now on, on the sending thread (replaces the previous one).
void set_event_listener(std::function<void(const EmittedEvent&)> listener);
// While set, emit_event fails with this text (and records nothing).
void set_emit_failure(std::optional<std::string> error);

// Adds a hidden window; run_shell adds the windows of its configuration the same way.
void add_window(std::string_view label);
std::optional<FakeWindow> window_state(std::string_view label);
// While set, show, hide and focus of `label` fail with this text.
void set_window_failure(std::string_view label, std::optional<std::string> error);

// The configuration given to the last run_shell.
std::optional<ShellConfig> last_shell_config();
// While set, run_shell fails to build with this text.
void set_build_failure(std::optional<std::string> error);

// Delivers a call as a window would: on the main thread (the running run_shell loop, else
// the next drain_main_thread). Names the handler does not take are answered
// "Command {name} not found".
std::future<IpcReply> invoke(std::string command, IpcPayload payload);

// Runs the tasks posted to the main thread so far, on the calling thread, when no run_shell loop
// runs; returns how many ran.
std::size_t drain_main_thread();

// The code of the last exit_app, if any.
std::optional<int> exit_code();

}  // namespace kavel::platform::fake
