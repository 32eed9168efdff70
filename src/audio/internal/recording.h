// Recording control: the warm stream runs all the time; a recording is the `is_recording`
// switch plus the recording buffer, seeded with the last 500 ms of the pre-roll ring. Also the
// four recording commands and the two device/file commands of capture.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/internal/state.h"
#include "core/command.h"

namespace kavel {

// A recording that no dictation session started (the page's start_recording).
inline constexpr std::uint64_t kNoSession = 0;

// Switches recording on (opening the stream when needed) for session `owner_session`, whose end
// alone may take the recording (session serials start at 1). A recording that an ending session has not taken yet is waited
// for first, so the new one never inherits it.
std::expected<void, std::string> begin_recording(AudioState& audio, const std::optional<std::string>& device_name,
                                                 bool auto_stop, std::uint64_t owner_session = kNoSession);
// Switches recording off; the stream keeps running and the buffer keeps its samples.
void finalize_recording(AudioState& audio);
// A copy of the recording buffer (empty when its lock is poisoned).
std::vector<float> take_recorded_samples(AudioState& audio);

// The session end's hand-over. claim: whether the current recording was started by session
// `serial` and not handed on yet; when it was, it stays with the caller until hand_over.
bool claim_session_recording(AudioState& audio, std::uint64_t serial);
// The claimed recording's samples (nothing when not claimed); new starts may go ahead after it.
std::vector<float> hand_over_session_recording(AudioState& audio, bool claimed);

struct InputDeviceInfo {
  std::string name;
  bool is_default = false;
};
std::expected<std::vector<InputDeviceInfo>, std::string> list_input_devices();

// Writes the recording (or, when it is empty, the pre-roll ring) as a 16 kHz WAV file; returns
// the path written. Without `path`: kavel_recording_<unix seconds>.wav in the current folder.
std::expected<std::string, std::string> save_last_recording(AudioState& audio, const std::optional<std::string>& path);

// Where the save dialog proposes the last recording: kavel_recording_<unix seconds>.wav in the
// user's music folder when it exists, else in the home folder (else the current folder).
std::filesystem::path suggested_recording_path();

// start_recording, stop_recording, list_input_devices, save_last_recording, and
// choose_recording_path (asks with the save dialog; replies the chosen path, null when the user
// cancelled) (core/command.h).
std::span<const CommandSpec> audio_commands();

}  // namespace kavel
