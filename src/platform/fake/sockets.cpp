#include "platform/sockets.h"

#include <sys/socket.h>

namespace kavel::platform {

// Tests listen on real loopback sockets, so the double sets the same option as the real layer:
// what a test sees of rebinding and of a second listener is what the application gets.
void set_exclusive_listener_options(NativeSocket socket) {
  const int yes = 1;
  (void)::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace kavel::platform
