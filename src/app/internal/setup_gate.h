#pragma once
// The set-up gate: while the set-up hook's steps are still running (its idle steps not all run
// yet), work that arrives waits behind them, so no command sees a half-set-up application. The
// set-up hook closes it before its first step and opens it as its last; the windows' calls and
// second-instance hand-overs go through run_when_set_up. Open before set-up starts, so tests that
// drive commands without set-up run them at once.
#include <functional>

namespace kavel {

// Runs `task` now unless the set-up hook is still under way; then it waits, in arrival order,
// behind the last step. Call on the main thread, as the windows' calls and second-instance
// hand-overs arrive.
void run_when_set_up(std::move_only_function<void()> task);

// The set-up hook's side: closes the gate before its first step.
void close_setup_gate();
// Runs what waited, in order, then opens the gate; work that arrives while the queue drains goes
// behind it rather than ahead.
void open_setup_gate();

}  // namespace kavel
