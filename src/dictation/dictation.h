#pragma once
// The road of one dictation: a shortcut press opens a session (overlay, "listening", media
// pause, recording); its release, a second press, an auto-stop or a suspend ends it (a short
// tail, the voice-activity check); the speech goes as a job to the transcription worker, which
// transcribes it, cleans it up and delivers the text -- or carries out the spoken command, or
// transforms the selected text by the spoken instruction.
//
//   connect_capture_to_sessions();  // once at set-up: auto-stop and a lost microphone
//   start_transcription_worker();   // once at set-up: the job queue and its worker thread
//   init_hook_app_handle();         // the shortcut roads may start sessions from now on
//   start_session_control();        // the thread that runs the sessions, in arrival order
//   end_dictation_session();        // ends the running session as a release does
//
// Shortcut presses from the service and from the keyboard hook (hotkey/hotkey.h) are queued to
// "kavel-session-control", so a slow start or the tail of an ending recording never holds up
// either road. Log targets "kavel_lib::hotkey" (sessions) and "kavel_lib::transcribe" (jobs).
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"

namespace kavel {

// Starts "kavel-session-control" and routes the service's shortcut events to it; later calls do
// nothing. The keyboard hook starts it too when it was not started yet.
void start_session_control();

// Fills the hotkey module's HOOK_APP_HANDLE with the session's side (hook presses and releases,
// cancel_dictation); until then neither road starts a session. Returns whether this call filled it.
bool init_hook_app_handle();

// Ends a running dictation session the way a release of the shortcut ends it; does nothing when
// none runs.
void end_dictation_session();

// Hands capture (audio/audio.h) the session's side: an auto-stop ends the session, and a
// microphone lost mid-recording shows "mic_disconnected" on the overlay, then closes it.
void connect_capture_to_sessions();

// Makes the job channel, stores its sending end (a sender stored before wins) and starts
// "kavel-transcription-worker" on the receiving end; the thread's start error otherwise.
std::expected<void, std::string> start_transcription_worker();

// Queues a job for the worker without blocking. Fails with "Transcription worker has not been
// initialized" before the channel was made, and with "Failed to dispatch transcription job to
// worker: {}" once the worker is gone. `session_serial`: the session that recorded the samples
// (0: none).
std::expected<void, std::string> submit_transcription_job(std::vector<float> samples, std::string model_path,
                                                          std::uint64_t session_serial = 0);

// trigger_transcribe_audio (samples: 16 kHz mono, taken as they are; modelName?: the default
// model when absent -> null): queues the samples as a job of no session, with the model path of
// the checked name.
std::span<const CommandSpec> dictation_commands();

// Runs of characters that are not Unicode White_Space.
std::uint64_t count_words(std::string_view text);

}  // namespace kavel
