#pragma once
// Dictation sessions as the shortcuts drive them. Every press and release, from the service or
// the keyboard hook, is queued to "kavel-session-control", which runs them one at a time in
// arrival order (a session start, the transform's clipboard capture and the 250 ms tail of a
// session end all run there).
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/command.h"
#include "platform/global_shortcuts.h"
#include "settings/settings.h"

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

// begin_recording for a session that just started, with its auto-stop choice; a failure is
// logged at ERROR with `error_format` ("{}" takes the error) and the session stays active.
void begin_session_recording(const AppSettings& settings, std::string_view error_format);

// PROFILE_OVERRIDE := value; a poisoned slot keeps its value.
void set_profile_override(std::optional<std::string> profile_id);

// Sends the media play/pause key once per session.
void pause_media_for_session();

// The transform shortcut's start: copies the selection and starts a session whose speech is the
// instruction, or shows "no_selection".
void start_selection_transform_session(const AppSettings& settings);

// IPC command cancel_dictation (no arguments, replies null).
CommandResult cmd_cancel_dictation(const IpcArgs& args);

}  // namespace kavel
