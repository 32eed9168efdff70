// The MCP benchmark of mcp_bench with the real platform layer: the token in the real credential
// store (the Secret Service of the desktop session), the configuration folder under APPDATA.
// With --app PORT it starts no server of its own and loads the running application's endpoint at
// PORT instead, with the token the application keeps in the store (bench/mcp_app.sh).
// Run inside the desktop session:
//   bash scripts/desktop-session.sh build/bench/mcp_keyring_bench [seconds per case, default 2]
//   bash scripts/desktop-session.sh bash bench/mcp_app.sh build/src/kavel build/bench/mcp_keyring_bench
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "../tests/mcp/loopback.h"
#include "mcp/mcp.h"
#include "mcp_load.h"
#include "secrets/secrets.h"

namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

int fail(std::string_view what) {
  fmt::print(stderr, "{}\n", what);
  return 1;
}

// Loads the application's endpoint; its token is the one it made in the store.
int load_running_application(std::uint16_t port, double seconds) {
  auto entry = kavel::credential_entry(kavel::kMcpTokenUserName);
  if (!entry) return fail(entry.error());
  auto token = kavel::read_secret(*entry);
  if (!token) return fail("no MCP token in the credential store: " + token.error().message);
  kavel::bench::run_cases("running application, keyring", port, *token, seconds);
  return 0;
}

int load_own_server(double seconds) {
  const auto appdata = std::filesystem::temp_directory_path() / fmt::format("kavel-mcp-keyring-bench-{}", ::getpid());
  std::filesystem::create_directories(appdata / "com.kavel.app");
  ::setenv("APPDATA", appdata.c_str(), 1);
  kavel::bench::write_bench_history(appdata / "com.kavel.app");
  auto entry = kavel::credential_entry(kavel::kMcpTokenUserName);
  if (!entry) return fail(entry.error());
  if (auto stored = kavel::store_secret(*entry, kToken); !stored) return fail(stored.error().message);

  const std::uint16_t port = kavel::testing::free_loopback_port();
  if (auto started = kavel::start_mcp_server(port); !started) return fail(started.error());
  kavel::bench::run_cases("token in the keyring", port, std::string(kToken), seconds);
  kavel::stop_mcp_server();
  std::filesystem::remove_all(appdata);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::uint16_t> app_port;
  double seconds = 2.0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--app" && i + 1 < argc) {
      app_port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
    } else {
      seconds = std::atof(argv[i]);
    }
  }
  return app_port ? load_running_application(*app_port, seconds) : load_own_server(seconds);
}
