#pragma once
// Control hooks of the platform test doubles. Only tests (and kavel-ipc) include this.

namespace kavel::platform::fake {

// Returns every double to its initial state; call between tests that script the fakes.
void reset_all();

}  // namespace kavel::platform::fake
