#pragma once
// Test seam: a scripted stand-in for the Silero model, so the logic built on detectors
// (auto-stop, recording analysis, long-recording cuts) can be tested with chosen probabilities.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kavel {

struct ScriptedVadModel {
  // The speech probability of a frame; `frames_since_reset` counts the frames the detector has
  // evaluated since it was created or last reset (0 for the first).
  std::function<float(std::span<const float> frame, std::size_t frames_since_reset)> probability;
  // When set, create_vad_detector fails with this text.
  std::optional<std::string> creation_error;
};

// Detectors created while a model is installed use it instead of the real session; detectors
// created earlier keep what they had. nullopt restores the real model.
void install_scripted_vad_model(std::optional<ScriptedVadModel> model);

}  // namespace kavel
