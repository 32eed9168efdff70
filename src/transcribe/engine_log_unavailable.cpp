// Builds without the engines have no engine output to route.
#include "transcribe/transcribe.h"

namespace kavel {

void install_engine_log_routing() {}

}  // namespace kavel
