#pragma once
// Control hooks of the platform test doubles. Only tests (and kavel-ipc) include this.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foreground.h"
#include "platform/paths.h"
#include "platform/shell_app.h"

namespace kavel::platform::fake {

// Returns every double to its initial state; call between tests that script the fakes.
void reset_all();

// ---- Folders (platform/paths.h) ----
// Initially APPDATA is absent and every other folder fails with "<folder> not set in the fake
// platform". Pass a path to resolve, or std::unexpected("text") to fail with that text.
void reset_paths();
void set_appdata_dir(std::optional<std::filesystem::path> dir);
void set_app_config_dir(FolderResult dir);
void set_executable_path(FolderResult path);
void set_resource_dir(FolderResult dir);
void set_current_dir(FolderResult dir);
// How many folder queries (any function of paths.h) were made since the last reset.
std::size_t folder_query_count();

// ---- Credential store (platform/credentials.h) ----
// An in-memory store, initially empty.
void reset_credentials();
// The next operation fails with this text (kind Failed) and leaves the store unchanged.
void fail_next_credential_operation(std::string error);
// Every operation fails with this text until called again with std::nullopt.
void fail_credential_operations(std::optional<std::string> error);
void put_credential(std::string_view service, std::string_view user_name, std::string_view secret);
std::optional<std::string> stored_credential(std::string_view service, std::string_view user_name);
std::size_t credential_count();

// ---- Launch at login (platform/autostart.h) ----
// Initially not registered and not failing.
void reset_autostart();
void set_launch_at_login_registered(bool registered);
bool launch_at_login_registered();
// Every operation fails with this text until called again with std::nullopt.
void fail_launch_at_login(std::optional<std::string> error);

// ---- Foreground window (platform/foreground.h) ----
// Initially there is no foreground window: both queries find nothing.
void reset_foreground();
void set_foreground_process(std::optional<ForegroundProcess> process);
void set_foreground_window_title(std::optional<std::string> title);

// ---- Memory and processors (platform/system.h) ----
// Initially a working set of 123.5 MiB, 4 physical cores and 8 logical processors.
void reset_system();
void set_working_set_bytes(std::optional<std::uint64_t> bytes);
// How many times the working set was emptied since the last reset.
std::size_t empty_working_set_count();
void set_processor_counts(std::optional<unsigned> physical, unsigned logical);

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

// Resets the shell double (part of reset_all).
void reset_shell();

}  // namespace kavel::platform::fake
