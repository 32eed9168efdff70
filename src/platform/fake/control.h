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

#include "platform/audio_capture.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/foreground.h"
#include "platform/global_shortcuts.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/power.h"
#include "platform/shell.h"
#include "platform/shell_app.h"
#include "platform/tray.h"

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
void set_home_dir(FolderResult dir);
// Initially none.
void set_music_dir(std::optional<std::filesystem::path> dir);
// How many folder queries (any function of paths.h) were made since the last reset.
std::size_t folder_query_count();

// ---- Dialogs (platform/dialogs.h) ----
// Initially every save dialog is cancelled (answers none). Each dialog shown is kept.
void reset_dialogs();
void answer_save_dialogs(SaveDialogAnswer answer);
std::vector<SaveDialog> save_dialogs_shown();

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
// The focused window (initially none), the target's elevation (initially NotElevated), this
// process's elevation (initially false) and id (initially 4242).
void set_foreground_window(std::optional<ForegroundWindow> window);
void set_process_elevation(Elevation elevation);
void set_this_process_elevated(bool elevated);
void set_this_process_id(std::uint32_t pid);
// Whether program names carry ".exe" (initially true, as on Windows).
void set_program_names_have_exe_extension(bool has);
// This system's programs for the built-in presets (initially none).
void set_preset_programs(std::vector<PresetPrograms> presets);

// ---- Key synthesis (platform/keyboard.h) ----
// Every batch is recorded and, unless scripted, taken whole.
void reset_keyboard();
std::vector<std::vector<KeyInput>> key_batches();
// Events of one virtual key (typed characters aside) in every batch so far: its presses, or its
// releases with `release`.
std::size_t count_key_events(std::uint16_t virtual_key, bool release = false);
// The next batches take only these many events, one count per batch, in order.
void script_inserted_counts(std::vector<std::size_t> counts);
// Called with every batch after it was recorded, on the sending thread (replaces the previous).
void set_key_batch_listener(std::function<void(const std::vector<KeyInput>&)> listener);

// ---- Global shortcuts (platform/global_shortcuts.h) ----
// Initially nothing is registered, nothing refused and no handler set.
void reset_global_shortcuts();
std::vector<Shortcut> registered_shortcuts();
// Called with every registration before it is answered, on the registering thread.
void set_shortcut_registration_listener(std::function<void(const Shortcut&)> listener);
// While set, registering this shortcut fails with the text (another program holds it).
void refuse_shortcut(const Shortcut& shortcut, std::optional<std::string> error);

// ---- Keyboard hook (platform/keyboard.h, hook side) ----
// Initially no key is down and installing succeeds. The loop itself runs until stop_key_hook.
void reset_key_hook();
// While set, run_key_event_loop fails at once with this text.
void fail_key_hook_install(std::optional<std::string> error);
// Waits (up to 10 s) until a run_key_event_loop is running.
bool wait_for_key_hook();
// Makes the running loop return.
void stop_key_hook();
// Updates the key-down table, then calls the running loop's handler on the calling thread; false
// when no loop runs (the table is updated all the same).
bool push_key_event(KeyEvent event);

// ---- Clipboard (platform/clipboard.h) ----
// Initially empty, sequence 0, nothing failing. Text is kept under the target "text/plain".
void reset_clipboard();
ClipboardContents fake_clipboard();
// Another application writes: the contents change and the sequence number grows.
void external_clipboard_write(ClipboardContents contents);
// While set, reads (contents and text) fail with this text.
void fail_clipboard_reads(std::optional<std::string> error);
// While set, writes (put and clear) fail with this text and change nothing.
void fail_clipboard_writes(std::optional<std::string> error);
// An owner that never answers: contents reads fail as past their deadline.
void set_clipboard_owner_unresponsive(bool unresponsive);

// ---- Programs and the session (platform/process.h) ----
struct StartedProgram {
  std::string program;
  std::vector<std::string> args;
};
void reset_processes();
std::vector<StartedProgram> started_programs();
std::size_t session_lock_count();
// While set, start_program / lock_session fail with this text.
void fail_program_starts(std::optional<std::string> error);
void fail_session_lock(std::optional<std::string> error);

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
  int inactive_shows = 0;  // show_window_inactive calls
  bool decorated = true;
  bool shadow = true;
  bool default_icon = false;
  std::optional<std::pair<int, int>> size;      // the last set_window_size
  std::optional<std::pair<int, int>> position;  // the last set_window_position
  bool close_handler = false;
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
// While set, show (also without activation), hide and focus of `label` fail with this text.
void set_window_failure(std::string_view label, std::optional<std::string> error);
// While set, one other operation of `label` fails with this text: "visible", "decorations",
// "shadow", "icon", "size" or "position".
void set_window_operation_failure(std::string_view label, std::string_view operation, std::optional<std::string> error);
// A close request from the user, as the window's close button would make it: runs the close
// handler on the calling thread. Returns whether the window was kept; a window without a handler,
// or whose handler lets it go, is destroyed (it no longer exists).
bool request_window_close(std::string_view label);
// The primary monitor; initially 1920 x 1080 at scale 1.0.
void set_primary_monitor(std::optional<Monitor> monitor);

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

// ---- Tray, power notifications, browser opener, URL scheme (platform/tray.h, power.h,
// opener.h, url_scheme.h) ----
// Initially a default window icon exists, nothing fails, no tray, no watch, nothing opened.
void reset_desktop();
void set_default_window_icon(bool available);
void fail_tray_creation(std::optional<std::string> error);
// What the created tray icon was given, with the item texts set_tray_menu_item_text changed
// since, or null before create_tray_icon succeeded.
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

// ---- Audio capture (platform/audio_capture.h) ----
// Initially there is no capture device and nothing fails.
struct FakeCaptureDevice {
  std::string name;
  CaptureConfig config{48000, 2, CaptureSampleFormat::F32};
  bool is_default = false;
  std::optional<std::string> config_error;  // default_input_config fails with it
  std::optional<std::string> build_error;   // build_input_stream fails with it
  std::optional<std::string> play_error;    // play_input_stream fails with it
};
struct FakeCaptureStream {
  std::string device;
  CaptureConfig config;
  bool playing = false;
  bool released = false;
};
void reset_audio_capture();
void set_capture_devices(std::vector<FakeCaptureDevice> devices);
// While set, list_capture_devices fails with this text.
void fail_capture_enumeration(std::optional<std::string> error);
// Every stream built so far, oldest first.
std::vector<FakeCaptureStream> capture_streams();
// Hands `bytes` to the data callback of the newest stream that is playing and not released, on
// the calling thread; false when there is none.
bool deliver_capture_buffer(std::span<const std::byte> bytes);
// The same for the error callback.
bool raise_capture_error(CaptureError error);

}  // namespace kavel::platform::fake
