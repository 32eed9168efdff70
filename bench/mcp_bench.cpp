// Throughput and latency of the MCP endpoint on loopback: authenticated tools/call requests
// (get_status, search_dictations) over a 50-entry history with the token in an in-memory store,
// from 1, 4 and 16 keep-alive clients, beside the same HTTP library serving a trivial handler in
// the same run. Prints requests/s, p50 and p99 per case and the ratio to the trivial server.
// mcp_keyring_bench does the same with the token in the real credential store.
//   mcp_bench [seconds per case, default 2]
#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/mcp/loopback.h"
#include "mcp/mcp.h"
#include "mcp_load.h"
#include "platform/fake/control.h"
#include "secrets/secrets.h"

namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("kavel-mcp-bench-{}", ::getpid());
  std::filesystem::create_directories(folder);
  kavel::platform::fake::set_app_config_dir(folder);
  kavel::platform::fake::put_credential(kavel::kCredentialService, kavel::kMcpTokenUserName, kToken);
  kavel::bench::write_bench_history(folder);

  const std::uint16_t mcp_port = kavel::testing::free_loopback_port();
  if (auto started = kavel::start_mcp_server(mcp_port); !started) {
    fmt::print(stderr, "{}\n", started.error());
    return 1;
  }
  kavel::bench::run_cases("token in a fake store", mcp_port, std::string(kToken), seconds);
  kavel::stop_mcp_server();
  std::filesystem::remove_all(folder);
  return 0;
}
