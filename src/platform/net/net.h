#pragma once
// A loopback server's listener and the byte I/O on the connections it accepts, every wait
// bounded, so that the server decides how long any client may hold it. Like the process
// services, these have no test double: tests talk to the servers over real loopback connections,
// so unit tests and the application link the same library, kavel_platform_net.
//
//     auto listener = listen_on_loopback(port);          // the system's error code on failure
//     const auto next = accept_connection(*listener, std::chrono::milliseconds(500));
//     const platform::NativeSocket socket = next.socket;  // with AcceptOutcome::connection
//     char buffer[16384];
//     const auto got = receive_some(socket, buffer, std::chrono::milliseconds(100));
//     if (got.outcome == ReceiveOutcome::data) use(std::string_view(buffer, got.size));
//     ...
//     send_all(socket, reply, std::chrono::seconds(5));
//     close_connection(socket, std::chrono::seconds(1));
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace kavel::platform {

// A native socket handle (a file descriptor here, a SOCKET on Windows).
using NativeSocket = std::intptr_t;

// A socket bound to 127.0.0.1:`port` and listening, made the only listener of that address while
// still letting a restarted server bind the address that connections of the previous one hold in
// TIME_WAIT (Linux: SO_REUSEADDR alone, which refuses a second listener, unlike SO_REUSEPORT;
// Windows: SO_EXCLUSIVEADDRUSE; a failure to set it leaves the system's defaults, which only make
// a restart wait), with room for a burst of connections waiting to be accepted.
// On failure, the system's error code.
std::expected<NativeSocket, int> listen_on_loopback(std::uint16_t port);

enum class AcceptOutcome {
  connection,  // `socket` is the new connection; it sends without waiting to gather bytes
  timed_out,   // none came in time, or the system had no room for one just now
  failed,      // the listener is stopped or broken
};

struct Accepted {
  AcceptOutcome outcome = AcceptOutcome::failed;
  NativeSocket socket = -1;
};

// Waits up to `timeout` for the next connection on `listener`.
Accepted accept_connection(NativeSocket listener, std::chrono::milliseconds timeout);

// Stops a listener from any thread: its address is free for a new listener at once, and a wait
// in accept_connection ends with `failed`. The socket itself is closed with close_socket.
void stop_listening(NativeSocket listener);

// Breaks off a connection from any thread: a wait on it ends at once, as after the peer's close,
// and the peer sees the connection end. The socket itself is closed afterwards by its owner.
void break_connection(NativeSocket socket);

void close_socket(NativeSocket socket);

enum class ReceiveOutcome {
  data,           // `size` bytes were read
  end_of_stream,  // the peer has ended its side of the connection
  timed_out,      // nothing arrived in time
  failed,         // the connection is broken
};

struct Received {
  ReceiveOutcome outcome = ReceiveOutcome::failed;
  std::size_t size = 0;
};

// Which of `sockets` have bytes waiting to be read just now (or their peer's end): the entry at
// the same place tells. Never waits.
std::vector<bool> bytes_waiting(std::span<const NativeSocket> sockets);

// Waits up to `timeout` for bytes on `socket` and reads those that have arrived into `buffer`.
Received receive_some(NativeSocket socket, std::span<char> buffer, std::chrono::milliseconds timeout);

// Sends all of `bytes`; false when the connection fails or the peer takes nothing for
// `stall_timeout` (zero: false at once when they do not all fit in the socket's buffer).
bool send_all(NativeSocket socket, std::string_view bytes, std::chrono::milliseconds stall_timeout);

// Ends a connection after the last reply: stops sending, then reads and drops what the peer still
// sends until it closes or `linger` has passed, then closes the socket. Closing with unread bytes
// would reset the connection, and the peer could lose the reply it has not read yet.
void close_connection(NativeSocket socket, std::chrono::milliseconds linger);

}  // namespace kavel::platform
