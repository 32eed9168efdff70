// Session control: the shortcut handler, the keyboard hook's presses, the session start, the
// profile override, the media pause and cancel_dictation.
#include "dictation/internal/session.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>

#include "audio/audio.h"
#include "dictation/internal/session_flags.h"
#include "core/channel.h"
#include "core/log.h"
#include "core/once_slot.h"
#include "core/threads.h"
#include "core/unicode.h"
#include "hotkey/hotkey.h"
#include "dictation/internal/profile_choice.h"
#include "dictation/internal/session_end.h"
#include "inject/inject.h"
#include "platform/shell.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "dictation/internal/selection_transform.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::hotkey";

using platform::ShortcutState;

OnceSlot<Sender<SessionEvent>>& session_sender() {
  static auto* slot = new OnceSlot<Sender<SessionEvent>>();
  return *slot;
}

void run_session_control(Receiver<SessionEvent> events) {
  while (auto event = events.recv()) handle_session_event(*event);
}

std::optional<std::string> profile_override() {
  auto guard = profile_override_slot().read();
  if (!guard) return std::nullopt;
  return **guard;
}


// The settings copy the handler works from; none (after a WARN) when they cannot be had.
std::optional<AppSettings> handler_settings() {
  SettingsState* state = find_settings_state();
  if (state == nullptr) {
    log_warn(kTarget, "SettingsState not registered");
    return std::nullopt;
  }
  auto guard = state->settings.lock();
  if (!guard) {
    log_warn(kTarget, "Settings lock poisoned in shortcut handler");
    return std::nullopt;
  }
  return clone_settings(**guard);
}

// The transform role counts while the feature is on (the settings can turn it off before the
// shortcuts are registered again).
bool is_transform_shortcut(const AppSettings& settings, const ShortcutRoles& roles) {
  return roles.transform && settings.transform_hotkey && settings.transform_selection_enabled;
}

// The enabled profile whose shortcut the combination is (no two profiles may share one).
const CleanupProfile* profile_for_shortcut(const AppSettings& settings, const ShortcutRoles& roles) {
  for (const auto& id : roles.profile_ids) {
    if (const CleanupProfile* profile = find_enabled_cleanup_profile(settings, id)) return profile;
  }
  return nullptr;
}

// What a press does on each road (the service's primary and transform shortcuts, the hook's
// combination): the same machine, its own log lines.
struct PressRoad {
  void (*start)(const AppSettings& settings);
  const char* hold_start;
  const char* toggle_stop;
  const char* toggle_start;
  const char* hold_release;  // null: the road ends hold sessions elsewhere
};

constexpr PressRoad kServiceDictation{
    start_dictation_session, "HoldToTalk: hotkey pressed -> starting dictation",
    "Toggle: hotkey pressed while active -> stopping dictation", "Toggle: hotkey pressed while idle -> starting dictation",
    "HoldToTalk: hotkey released via plugin -> stopping dictation"};
constexpr PressRoad kServiceTransform{
    start_selection_transform_session, "HoldToTalk: transform hotkey pressed -> starting transform",
    "Toggle: transform hotkey pressed while active -> stopping dictation",
    "Toggle: transform hotkey pressed while idle -> starting transform",
    "HoldToTalk: transform hotkey released via plugin -> stopping dictation"};
constexpr PressRoad kHookDictation{start_dictation_session, "Hook HoldToTalk: combo pressed -> starting dictation",
                                   "Hook Toggle: combo pressed while active -> stopping dictation",
                                   "Hook Toggle: combo pressed while idle -> starting dictation", nullptr};

// Hold-to-talk starts a session unless one runs; toggle ends the running one or starts one.
void on_press(const AppSettings& settings, const PressRoad& road) {
  if (settings.mode == DictationMode::HoldToTalk) {
    if (DICTATION_ACTIVE.load()) return;
    log_info(kTarget, road.hold_start);
    HOLD_SESSION.store(true);
    road.start(settings);
  } else if (DICTATION_ACTIVE.load()) {
    log_info(kTarget, road.toggle_stop);
    end_dictation_session();
  } else {
    log_info(kTarget, road.toggle_start);
    road.start(settings);
  }
}

void on_service_release(const AppSettings& settings, const PressRoad& road) {
  if (settings.mode != DictationMode::HoldToTalk) return;
  log_info(kTarget, road.hold_release);
  HOLD_SESSION.store(false);
  end_dictation_session();
}

// A press while dictation is paused starts nothing; without a word on the overlay the user,
// who is in another program, could not tell the shortcut from a broken one. A session that runs
// already (paused from Kavel's window meanwhile) keeps its overlay.
constexpr std::string_view kPausedMessage = "Dictation is paused: choose Resume Dictation in the tray menu";
constexpr std::chrono::milliseconds kOverlayCloseAfterPausedNotice{3000};

void show_paused_notice() {
  if (DICTATION_ACTIVE.load()) return;
  show_overlay(OverlayShowFailure::Ignore);
  (void)emit_dictation_state({.state = "paused", .message = std::string(kPausedMessage)});
  start_overlay_closer(kOverlayCloseAfterPausedNotice);
}

void on_global_shortcut(const platform::Shortcut& shortcut, ShortcutState state) {
  const auto settings = handler_settings();
  if (!settings) return;
  if (settings->is_paused) {
    log_info(kTarget, "Shortcut pressed, but dictation is currently paused in settings");
    if (state == ShortcutState::Pressed) show_paused_notice();
    return;
  }
  const ShortcutRoles roles = shortcut_roles(shortcut);
  if (is_transform_shortcut(*settings, roles)) {
    if (state == ShortcutState::Released) return on_service_release(*settings, kServiceTransform);
    return on_press(*settings, kServiceTransform);
  }
  const CleanupProfile* profile = profile_for_shortcut(*settings, roles);
  if (state == ShortcutState::Released) return on_service_release(*settings, kServiceDictation);
  if (profile != nullptr) {
    log_info(kTarget, "Profile shortcut pressed -> overriding active profile", {{"profile_id", profile->id}});
    set_profile_override(profile->id);
  } else {
    set_profile_override(settings->active_profile_id);
  }
  on_press(*settings, kServiceDictation);
}

// The keyboard hook's press of the whole primary combination.
void on_hook_press() {
  const auto settings = settings_snapshot_or_none(find_settings_state());
  if (!settings) return;
  if (settings->is_paused) return show_paused_notice();
  if (settings->mode == DictationMode::HoldToTalk && DICTATION_ACTIVE.load()) return;
  // A press the hook acts on is a primary press: an override a profile shortcut left behind
  // must not drive this dictation.
  set_profile_override(settings->active_profile_id);
  on_press(*settings, kHookDictation);
}

void on_hook_release() {
  if (!HOLD_SESSION.load()) return;
  log_info(kTarget, "Low-level hook detected keyup of combo key -> stopping dictation");
  end_dictation_session();
}

bool is_press(const SessionEvent& event) {
  if (const auto* service = std::get_if<ServiceShortcutEvent>(&event)) return service->state == ShortcutState::Pressed;
  return std::holds_alternative<HookComboPressed>(event);
}

}  // namespace

void start_session_control() {
  static std::once_flag started;
  std::call_once(started, [] {
    auto [sender, receiver] = make_channel<SessionEvent>();
    session_sender().set(std::move(sender));
    if (auto spawned = spawn_named("kavel-session-control",
                                   [events = std::move(receiver)]() mutable { run_session_control(std::move(events)); });
        !spawned) {
      log_error(kTarget, fmt::format("Failed to start the session-control thread: {}", spawned.error()));
    }
    platform::set_shortcut_handler([](const platform::Shortcut& shortcut, ShortcutState state) {
      queue_session_event(ServiceShortcutEvent{shortcut, state});
    });
  });
}

void queue_session_event(SessionEvent event) {
  start_session_control();
  if (const auto* sender = session_sender().get()) (void)sender->send(std::move(event));
}

void handle_session_event(const SessionEvent& event) {
  if (!hook_app_handle_ready()) return;
  // A press queued just before a recorder paused the shortcuts is the recorder's.
  if (shortcut_handling_paused() && is_press(event)) return;
  if (const auto* service = std::get_if<ServiceShortcutEvent>(&event)) {
    on_global_shortcut(service->shortcut, service->state);
  } else if (std::holds_alternative<HookComboPressed>(event)) {
    on_hook_press();
  } else {
    on_hook_release();
  }
}

std::optional<std::uint64_t> claim_session() {
  if (DICTATION_ACTIVE.exchange(true)) return std::nullopt;
  return DICTATION_SESSION_SERIAL.fetch_add(1) + 1;
}

void show_overlay(OverlayShowFailure on_failure) {
  if (!platform::window_exists(kOverlayWindow)) return;
  auto shown = show_overlay_without_activation(kOverlayWindow);
  if (!shown && on_failure == OverlayShowFailure::Warn) {
    log_warn(kTarget, fmt::format("Failed to show overlay window without activation: {}", shown.error()));
  }
}

void open_session(const AppSettings& settings, const SessionOpening& opening, std::uint64_t serial) {
  show_overlay(opening.overlay_failure);
  (void)emit_dictation_state(opening.listening);
  if (settings.media_pause_enabled) pause_media_for_session();
  AudioState* audio = find_audio_state();
  if (audio == nullptr) return;
  const bool auto_stop = settings.auto_stop_silence && settings.mode == DictationMode::Toggle;
  if (auto begun = begin_recording(*audio, settings.mic_device, auto_stop, serial); !begun) {
    log_error(kTarget, fmt::format(fmt::runtime(opening.capture_error_format), begun.error()));
  }
}

void start_dictation_session(const AppSettings& settings) {
  const auto serial = claim_session();
  if (!serial) return;
  log_info(kTarget, "Initiating dictation session");
  const auto override_id = profile_override();
  const auto id = override_id ? override_id : settings.active_profile_id;
  const CleanupProfile* profile = id ? find_enabled_cleanup_profile(settings, *id) : nullptr;
  DictationStatePayload listening;
  listening.state = "listening";
  if (profile != nullptr) {
    listening.profile_name = profile->name;
    listening.profile_icon = profile->icon;
  }
  open_session(settings, {std::move(listening), "Audio capture start error: {}", OverlayShowFailure::Warn}, *serial);
}

void set_profile_override(std::optional<std::string> profile_id) {
  if (auto guard = profile_override_slot().write()) **guard = std::move(profile_id);
}

void pause_media_for_session() {
  if (MEDIA_PAUSED.exchange(true)) return;
  send_media_play_pause();
  log_info("kavel_lib::inject", "Paused background media playback for dictation session");
}

void cancel_dictation_session() {
  if (DICTATION_ACTIVE.exchange(false)) {
    HOLD_SESSION.store(false);
    resume_media_after_session();
    log_info(kTarget, "Cancelling active dictation session by user request (Esc / Cancel button)");
    // Restored with the sequence read right after the selection was copied, so a text the user
    // copied during the session is kept.
    drop_pending_selection_transform(DICTATION_SESSION_SERIAL.load());
    // The samples stay in the buffer (save_last_recording writes them); nothing is transcribed.
    if (AudioState* audio = find_audio_state()) finalize_recording(*audio);
    if (platform::window_exists(kOverlayWindow)) (void)hide_window_now(kOverlayWindow);
    emit_bare_dictation_state("idle");
  } else if (platform::window_exists(kOverlayWindow)) {
    (void)hide_window_now(kOverlayWindow);
  }
}

bool init_hook_app_handle() {
  return init_hook_app_handle(HookAppHandle{
      .combo_pressed = [] { queue_session_event(HookComboPressed{}); },
      .combo_released = [] { queue_session_event(HookComboReleased{}); },
      .hold_session_running = [] { return HOLD_SESSION.load(); },
      .hook_starting = start_session_control,
      .cancel_session = cancel_dictation_session,
  });
}

}  // namespace kavel
