#include "vad/internal/embedded_model.h"

extern "C" const std::byte kavel_silero_model_begin[];
extern "C" const std::byte kavel_silero_model_end[];

namespace kavel {

std::span<const std::byte> embedded_silero_model() {
  return {kavel_silero_model_begin, kavel_silero_model_end};
}

}  // namespace kavel
