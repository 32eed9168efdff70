#include "app/internal/setup.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "audio/audio.h"
#include "auth/auth.h"
#include "cleanup/cleanup.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/threads.h"
#include "dictation/dictation.h"
#include "hotkey/hotkey.h"
#include "inject/inject.h"
#include "app/internal/config.h"
#include "app/internal/frontend.h"
#include "app/internal/setup_gate.h"
#include "app/internal/slots.h"
#include "mcp/mcp.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/url_scheme.h"
#include "power/power.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "transcribe/transcribe.h"
#include "tray/tray.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib";
constexpr std::string_view kHotkeyTarget = "kavel_lib::hotkey";

// The preference values the later steps use, taken once the preferences are settled.
struct StartupCopies {
  std::string hotkey;
  bool onboarding_completed = false;
  bool mcp_server_enabled = false;
  std::uint16_t mcp_port = 0;
  std::string overlay_position;
  std::optional<std::string> mic_device;
};

StartupCopies copies_of(const AppSettings& settings) {
  return {settings.hotkey,           settings.onboarding_completed, settings.mcp_server_enabled, settings.mcp_port,
          settings.overlay_position, settings.mic_device};
}

// Without a chosen microphone, the system's default input device is stored (an empty name counts
// as chosen).
void fill_default_microphone(AppSettings& settings) {
  if (settings.mic_device) return;
  const auto name = default_input_device_name();
  if (!name) return;
  log_info(kLogTarget, fmt::format("Auto-detected system default microphone: {}", *name));
  settings.mic_device = *name;
  (void)save_settings(settings);  // the name stays in memory when the save fails
}

// A save cut short by the process's end leaves its temporary file beside the real one; nothing
// can be writing those files before set-up has loaded them.
void remove_interrupted_saves() {
  static constexpr std::string_view kSavedFiles[] = {"settings.json", "history.json", "cached_user.json"};
  const auto folder = platform::app_config_dir();
  if (!folder) return;
  if (const std::size_t removed = remove_stale_temporary_files(*folder, kSavedFiles); removed > 0) {
    log_info(kLogTarget, fmt::format("Removed {} temporary file(s) left by interrupted saves", removed));
  }
}

// A thread the set-up hook starts; a thread that cannot start is logged, never passed over: a
// missing worker would silently lose every dictation.
void start_thread(const char* name, std::move_only_function<void()> body) {
  if (auto started = spawn_named(name, std::move(body)); !started) {
    log_error(kLogTarget, "A set-up thread could not be started; start-up goes on without it",
              {{"thread", name}, {"error", started.error()}});
  }
}

void start_transcription_threads() {
  if (auto started = start_transcription_worker(); !started) {
    log_error(kLogTarget, "A set-up thread could not be started; start-up goes on without it",
              {{"thread", "kavel-transcription-worker"}, {"error", started.error()}});
  }
  start_thread("kavel-whisper-idle-watcher", [] { model_idle_watcher_loop(); });
}

void prewarm_capture(const StartupCopies& copies) {
  AudioState* audio = find_audio_state();
  if (audio == nullptr) return;
  // Auto-stop is chosen by each recording's start, so the pre-warm passes none.
  if (auto warm = ensure_warm_stream(*audio, copies.mic_device); !warm) {
    log_warn(kLogTarget, fmt::format("Could not pre-warm microphone stream on startup: {}", warm.error()));
  }
}

void set_up_hotkeys(const StartupCopies& copies, SettingsState& settings) {
  init_hook_app_handle();
  start_session_control();
  if (auto registered = register_primary_hotkey(copies.hotkey); registered) {
    log_info(kHotkeyTarget, "Initial hotkey configured successfully", {{"hotkey", copies.hotkey}});
  } else {
    log_warn(kHotkeyTarget, "Initial hotkey configuration warning",
             {{"hotkey", copies.hotkey}, {"error", registered.error()}});
  }
  if (auto started = spawn_named("kavel-ll-keyboard-hook", [] { keyboard_hook_thread(); }); !started) {
    log_warn(kHotkeyTarget, fmt::format("Failed to spawn keyboard hook thread: {}", started.error()));
  }
  reregister_all_shortcuts(settings);
}

void start_power_monitor() {
  if (mark_power_monitor_started()) return;
  start_thread("kavel-power-monitor", [] { run_power_monitor(); });
}

void register_url_schemes() {
  (void)platform::register_url_scheme("kavel");
  for (const auto& scheme : app_config().deep_link_schemes) {
    if (auto registered = platform::register_url_scheme(scheme); !registered) {
      log_warn(kLogTarget, fmt::format("Failed to register deep link scheme: {}", registered.error()));
      break;
    }
  }
}

// A task on the async pool; one that cannot be started is logged.
void start_task(std::string_view what, std::move_only_function<void()> task) {
  if (auto spawned = platform::spawn_async(std::move(task)); !spawned) {
    log_error(kLogTarget, fmt::format("Failed to start {}: {}", what, spawned.error()));
  }
}

void start_cold_start_deep_links(std::span<const std::string> args) {
  for (auto& link : deep_link_arguments(args)) {
    start_task("cold-start deep link task", [link = std::move(link)] {
      if (auto handled = handle_auth_deep_link(link); !handled) {
        log_error(kLogTarget, fmt::format("Failed to handle cold-start deep link: {}", handled.error()));
      }
    });
  }
}

void start_mcp(const StartupCopies& copies) {
  if (!copies.mcp_server_enabled) return;
  if (auto started = start_mcp_server(copies.mcp_port); !started) {
    log_warn(kLogTarget,
             fmt::format("Failed to auto-start embedded MCP server on port {}: {}", copies.mcp_port, started.error()));
  }
}

}  // namespace

bool started_at_login(std::span<const std::string> args) {
  return std::ranges::find(args, std::string_view("--autostart")) != args.end();
}

bool show_settings_at_start(std::span<const std::string> args, bool onboarding_completed) {
  return !(started_at_login(args) && onboarding_completed);
}

std::vector<std::string> deep_link_arguments(std::span<const std::string> args) {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    if (arg.starts_with("kavel://")) links.push_back(arg);
  }
  return links;
}

namespace {

// The set-up after the settings window, step by step in order. While the settings window shows,
// the steps wait until its page has loaded: they share the main thread with the window's web view,
// and each would hold up the page's start for as long as it runs.
void finish_setup(std::vector<std::string> args, StartupCopies copies, SettingsState& settings, RestOfSetup rest,
                  bool settings_shown) {
  std::vector<std::move_only_function<void()>> steps;
  steps.emplace_back([] { start_transcription_threads(); });
  steps.emplace_back([copies] { prewarm_capture(copies); });
  steps.emplace_back([] {
    if (auto tray = create_tray(); !tray)
      log_error(kLogTarget, fmt::format("Failed to create system tray icon: {}", tray.error()));
  });
  steps.emplace_back([copies] { configure_overlay_window(copies.overlay_position); });
  steps.emplace_back([copies, &settings] { set_up_hotkeys(copies, settings); });
  steps.emplace_back([args = std::move(args), copies] {
    start_power_monitor();
    register_url_schemes();
    start_cold_start_deep_links(args);
    start_task("session restore task", [] { restore_session(); });
  });
  steps.emplace_back([] { open_setup_gate(); });
  for (auto& step : steps) {
    if (rest == RestOfSetup::Now) {
      step();
    } else if (settings_shown) {
      platform::post_to_main_thread_after_first_page(std::move(step));
    } else {
      platform::post_to_main_thread_when_idle(std::move(step));
    }
  }
}

}  // namespace

std::expected<void, std::string> setup_app(std::span<const std::string> args, RestOfSetup rest) {
  close_setup_gate();
  log_info(kLogTarget, "Configuring application windows, preferences, and hotkeys");
  // The calls of lower modules up to higher ones, each through its module's once-filled handle.
  (void)init_cleanup_app_handle({.read_clipboard = read_clipboard_text});
  (void)init_settings_app_handle({.changed = tray_follow_settings});
  connect_capture_to_sessions();
  (void)init_profiles_app_handle({.shortcuts_changed = reregister_all_shortcuts});
  remove_interrupted_saves();
  AppSettings loaded = load_settings();
  fill_default_microphone(loaded);
  const StartupCopies copies = copies_of(loaded);
  const bool show_settings = show_settings_at_start(args, copies.onboarding_completed);
  SettingsState& settings = register_settings_state(std::move(loaded));
  // The window first: nothing after it changes what it shows. The MCP server is the exception
  // kept here: the page and agents ask for its state as soon as the loop runs, and binding the
  // port costs well under a millisecond.
  configure_settings_window(show_settings);
  if (show_settings) prepare_first_view_replies();
  start_mcp(copies);
  finish_setup(std::vector<std::string>(args.begin(), args.end()), copies, settings, rest, show_settings);
  return {};
}

}  // namespace kavel
