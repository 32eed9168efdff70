#include "lib/standins.h"

namespace kavel {

void keyboard_hook_thread() {}

}  // namespace kavel
