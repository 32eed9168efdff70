#include "platform/sockets.h"

#include <sys/socket.h>

namespace kavel::platform {

void set_exclusive_listener_options(NativeSocket socket) {
  const int yes = 1;
  (void)::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace kavel::platform
