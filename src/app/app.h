#pragma once
// The application itself: main() calls `run` and nothing else. Inside (app/internal/): the
// start-up, the set-up of every module on the shell, the embedded configuration and front end,
// the second-instance hand-over and the command table the windows call through.
//
// Process start-up: environment file, log and crash folders, crash hook, console logging, then the
// application on the shell (handlers, embedded configuration) and its event loop.
#include <span>
#include <string>

namespace kavel {

// Runs the start-up steps and the event loop on the calling (main) thread. Returns the process
// exit status: the exit code asked for when the application ends, 1 when it cannot be built.
int run(std::span<const std::string> args);

// Ends the process with `status` once the event loop has returned. Background threads are never
// joined and may still be running, so static destructors must not run under them: standard streams
// are flushed and the process ends at once.
[[noreturn]] void end_process(int status);

}  // namespace kavel
