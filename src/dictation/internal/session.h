#pragma once
// Dictation sessions as the shortcuts drive them. Every press and release, from the service or
// the keyboard hook, is queued to "kavel-session-control", which runs them one at a time in
// arrival order (a session start, the transform's clipboard capture and the 250 ms tail of a
// session end all run there).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "dictation/dictation.h"
#include "dictation/internal/session_flags.h"
#include "platform/global_shortcuts.h"
#include "settings/settings.h"
#include "window/window.h"

namespace kavel {

// A shortcut event from the global-shortcut service.
struct ServiceShortcutEvent {
  platform::Shortcut shortcut;
  platform::ShortcutState state = platform::ShortcutState::Pressed;
};
// The keyboard hook saw the whole primary combination go down (once per press).
struct HookComboPressed {};
// The keyboard hook saw a key of the primary combination go up.
struct HookComboReleased {};
using SessionEvent = std::variant<ServiceShortcutEvent, HookComboPressed, HookComboReleased>;

// Queues the event for the session-control thread (starting it on first use); never blocks.
void queue_session_event(SessionEvent event);

// Runs one event on the calling thread: what the session-control thread does with each.
void handle_session_event(const SessionEvent& event);

// Starts a session with a settings copy: overlay, profile badge, "listening", media pause,
// recording. Does nothing when a session is running already.
void start_dictation_session(const AppSettings& settings);

// Wins DICTATION_ACTIVE and raises the session serial: the new session's serial, none when a
// session runs already.
std::optional<std::uint64_t> claim_session();

// Shows the overlay without activating it, when the window exists; a failure is logged or not.
enum class OverlayShowFailure { Warn, Ignore };
void show_overlay(OverlayShowFailure on_failure);

// How a start opens the session it claimed.
struct SessionOpening {
  DictationStatePayload listening;          // what the overlay shows while it listens
  std::string_view capture_error_format;    // ERROR line when the recording cannot begin ("{}": the error)
  OverlayShowFailure overlay_failure = OverlayShowFailure::Warn;
};

// The steps every start shares, for the claimed session `serial`: overlay, "listening", the media
// pause, and begin_recording with the session's auto-stop choice (a failure is logged and the
// session stays active).
void open_session(const AppSettings& settings, const SessionOpening& opening, std::uint64_t serial);

// PROFILE_OVERRIDE := value; a poisoned slot keeps its value.
void set_profile_override(std::optional<std::string> profile_id);

// Sends the media play/pause key once per session.
void pause_media_for_session();

// The transform shortcut's start: copies the selection and starts a session whose speech is the
// instruction, or shows "no_selection".
void start_selection_transform_session(const AppSettings& settings);

// What cancel_dictation does: ends a running session without a job (the recording is dropped,
// a pending selection transform gives the clipboard back) and hides the overlay.
void cancel_dictation_session();

}  // namespace kavel
