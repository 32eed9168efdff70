#pragma once
// Options for the listening sockets of the application's loopback servers.
#include <cstdint>

namespace kavel::platform {

// A native socket handle (a file descriptor here, a SOCKET on Windows).
using NativeSocket = std::intptr_t;

// Makes `socket`, before its bind, the only listener its address may have, while still letting
// a restarted server bind the address that connections of the previous one hold in TIME_WAIT.
// Linux: SO_REUSEADDR alone (it refuses a second listener, unlike SO_REUSEPORT); Windows:
// SO_EXCLUSIVEADDRUSE. A failure leaves the system's defaults, which only make a restart wait.
void set_exclusive_listener_options(NativeSocket socket);

}  // namespace kavel::platform
