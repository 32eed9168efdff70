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

struct InputDeviceInfo {
  std::string name;
  bool is_default = false;
};
std::expected<std::vector<InputDeviceInfo>, std::string> list_input_devices();

// Writes the recording (or, when it is empty, the pre-roll ring) as a 16 kHz WAV file; returns
// the path written. Without `path`: kavel_recording_<unix seconds>.wav in the current folder.
std::expected<std::string, std::string> save_last_recording(AudioState& audio, const std::optional<std::string>& path);

// Where the save dialog proposes the last recording: "Kavel recording <local date> <time>.wav"
// (2026-03-07 09-05-12) in the user's music folder when it exists, else in the home folder (else
// the current folder).
std::filesystem::path suggested_recording_path();

}  // namespace kavel
