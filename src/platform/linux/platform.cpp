#include "platform/platform.h"

namespace kavel::platform {

const char* layer_name() { return "linux"; }

}  // namespace kavel::platform
