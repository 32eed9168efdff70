#pragma once
// Starting programs and locking the session, for spoken commands.
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kavel::platform {

// Starts `program` (looked up on the search path when it has no folder) with `args`, each passed
// as one argument, never through a shell. Does not wait for it; nothing tracks it afterwards.
std::expected<void, std::string> start_program(std::string_view program, std::span<const std::string> args);

// Locks the user's session (the lock screen appears).
std::expected<void, std::string> lock_session();

}  // namespace kavel::platform
