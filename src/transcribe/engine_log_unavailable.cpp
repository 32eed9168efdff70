// Builds without the engines have no engine output to route.
#include "transcribe/internal/engine_log.h"

namespace kavel {

void install_engine_log_routing() {}

}  // namespace kavel
