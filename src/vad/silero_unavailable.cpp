// Builds without the engines: no model, so every detector creation fails and callers take
// their no-detector paths (scripted test models still work).
#include "vad/internal/silero_session.h"

namespace kavel {

struct VadSession {};

const std::expected<std::shared_ptr<VadSession>, std::string>& silero_session() {
  static const std::expected<std::shared_ptr<VadSession>, std::string> none =
      std::unexpected(std::string("the Silero voice-activity model is not built into this program"));
  return none;
}

std::expected<float, std::string> run_silero(VadSession&, const float*, std::array<float, kVadStateSize>&,
                                             std::array<float, kVadStateSize>&) {
  return std::unexpected(std::string("the Silero voice-activity model is not built into this program"));
}

}  // namespace kavel
