#include "platform/platform.h"
#include "platform/fake/control.h"

namespace kavel::platform {

const char* layer_name() { return "fake"; }

}  // namespace kavel::platform

namespace kavel::platform::fake {

void reset_shell();

void reset_all() { reset_shell(); }

}  // namespace kavel::platform::fake
