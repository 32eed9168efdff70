#pragma once
// The IPC command dispatcher: the application's one handler for calls from the windows. It
// matches the whole command name exactly, reads the command's arguments, runs its operation (on
// the calling thread, or on the async pool for the two asynchronous commands) and replies.
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/shell_app.h"

namespace kavel {

// True when the name is one of the application's commands; the call's reply channel is then
// used (now, or later from the async pool). False leaves the call untouched: the shell answers
// "Command {name} not found".
bool dispatch_invoke(platform::Invocation& call);

// Every command name, in table order.
std::span<const std::string_view> command_names();

}  // namespace kavel
