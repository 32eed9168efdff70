// Deep links come from any program that can start a URL: the link parser must take any bytes.
// A link arrives as one command-line argument, which Linux allows up to 128 KiB:
// libFuzzer: -max_len=131072
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "auth/internal/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Registered and without an attempt, a completion ends right after parsing: no request is sent.
  kavel::register_auth_state();
  (void)kavel::handle_auth_deep_link(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
