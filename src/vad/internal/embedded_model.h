#pragma once
// The Silero voice-activity model (v5, ONNX) compiled into the executable.
#include <cstddef>
#include <span>

namespace kavel {

std::span<const std::byte> embedded_silero_model();

}  // namespace kavel
