#pragma once
// The model side of the detector: the one Silero session of the process and a run of it.
// Built on ONNX Runtime, or absent in builds without the engines.
#include <array>
#include <expected>
#include <memory>
#include <string>

#include "vad/vad.h"

namespace kavel {

// The process-wide session, built on the first call and kept until the process ends; the
// result of that first build is returned to every caller.
const std::expected<std::shared_ptr<VadSession>, std::string>& silero_session();

// One model run on a full frame, serialised with every other run of the session. Writes the
// new recurrent state to `next_state` and returns the speech probability.
std::expected<float, std::string> run_silero(VadSession& session, const float* frame,
                                             std::array<float, kVadStateSize>& state,
                                             std::array<float, kVadStateSize>& next_state);

}  // namespace kavel
