#pragma once
// A later launch of the program while it runs: the first instance logs the arguments it was
// handed, completes every sign-in link among them in the background and brings its settings
// window forward. The later launch itself has ended by then (the shell's single-instance
// service forwards its command line and exits with status 0).
#include <span>
#include <string>
#include <vector>

namespace kavel {

// The argument list as the log shows it: ["a", "b"], each argument quoted with escapes. A deep
// link is cut before its "?", so the code and state of a sign-in link never reach the log.
std::string arguments_for_log(std::span<const std::string> args);

// Runs in the first instance on the main thread with the later launch's arguments (program path
// first) and working directory (not used).
void on_second_instance(std::vector<std::string> args, std::string cwd);

// Completes one link through the sign-in module; a failure is logged. Runs on the async pool.
void second_instance_deep_link_task(std::string link);

}  // namespace kavel
