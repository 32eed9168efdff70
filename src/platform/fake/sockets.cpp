#include "platform/sockets.h"

#include <sys/socket.h>

#include <atomic>

#include "platform/fake/control.h"

namespace kavel::platform {
namespace {
std::atomic<std::size_t> option_calls{0};
}

// Tests listen on real loopback sockets, so the double sets the same option as the real layer:
// what a test sees of rebinding and of a second listener is what the application gets.
void set_exclusive_listener_options(NativeSocket socket) {
  ++option_calls;
  const int yes = 1;
  (void)::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

namespace fake {
void reset_sockets() { option_calls = 0; }
std::size_t exclusive_listener_option_count() { return option_calls.load(); }
}  // namespace fake

}  // namespace kavel::platform
