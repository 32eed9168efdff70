#pragma once
// The application's dictation road inside a test or benchmark program, on the real desktop layer
// (scripts/desktop-session.sh): settings, capture, the transcription worker, session control, the
// keyboard hook and every shortcut, started as the application's set-up starts them. Their
// threads run for the life of the process, so the road starts once; each later call only puts in
// new settings and registers the shortcuts again.
//
//   test::start_dictation_road(settings);   // APPDATA set first: history and models go there
//   keys.chord({XK_Control_L, XK_Alt_L, XK_space});
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "audio/internal/capture.h"
#include "audio/internal/state.h"
#include "core/channel.h"
#include "core/log.h"
#include "core/threads.h"
#include "dictation/dictation.h"
#include "dictation/internal/session_flags.h"
#include "hotkey/hotkey.h"
#include "settings/settings.h"
#include "support/eventually.h"

namespace kavel::test {

inline void start_dictation_road(const AppSettings& settings) {
  static std::once_flag started;
  std::call_once(started, [&] {
    register_audio_state();
    connect_capture_to_sessions();
    register_settings_state(settings);
    (void)start_transcription_worker();
    init_hook_app_handle();
    start_session_control();
    LogCapture logs;
    (void)spawn_named("kavel-ll-keyboard-hook", keyboard_hook_thread);
    (void)test_support::eventually([&] { return logs.contains_text("Installed low-level keyboard hook"); });
  });
  SettingsState& state = *find_settings_state();
  **state.settings.lock() = settings;
  reregister_all_shortcuts(state);
  (void)ensure_warm_stream(*find_audio_state(), settings.mic_device);
}

// Whether the session's recording is running (what the user says from now on is recorded).
inline bool recording() { return find_audio_state()->is_recording->load(); }

// Per-process application data (settings, history, models), so concurrent desktop runs and
// earlier tests leave nothing behind in it.
inline std::filesystem::path use_private_appdata(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ::setenv("APPDATA", folder.c_str(), 1);
  return folder;
}

}  // namespace kavel::test
