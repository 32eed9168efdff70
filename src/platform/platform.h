#pragma once
// The platform layer: free functions in kavel::platform, defined once for this machine
// (platform/linux) and once as scriptable test doubles (platform/fake). Which one a program
// gets is decided when it is linked.

namespace kavel::platform {

// "linux" or "fake": lets a program (and a test) tell which layer it was linked with.
const char* layer_name();

}  // namespace kavel::platform
