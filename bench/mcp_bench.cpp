// Throughput and latency of the MCP endpoint on loopback: authenticated tools/call requests
// (get_status, search_dictations) over a 50-entry history with the token in an in-memory store,
// from 1, 4 and 16 keep-alive clients, beside the same HTTP library serving a trivial handler in
// the same run. Prints requests/s, p50 and p99 per case and the ratio to the trivial server.
//   mcp_bench [seconds per case, default 2]
#include <fmt/format.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/mcp/loopback.h"
#include "core/json.h"
#include "history/history.h"
#include "mcp/mcp.h"
#include "platform/fake/control.h"
#include "settings/storage.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

struct Figures {
  double requests_per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
};

// `clients` threads, each on its own keep-alive connection, post `body` until the time is up.
Figures measure(std::uint16_t port, const std::string& body, int clients, double seconds) {
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(clients);
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      const httplib::Headers headers{{"Authorization", "Bearer " + std::string(kToken)}};
      while (!stop.load(std::memory_order_relaxed)) {
        const auto at = Clock::now();
        const auto reply = client.Post("/mcp", headers, body, "application/json");
        if (!reply || reply->status != 200) std::abort();
        latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) { return all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))]; };
  return {static_cast<double>(all.size()) / elapsed, at(0.50), at(0.99)};
}

void write_history(const std::filesystem::path& folder) {
  std::vector<kavel::HistoryEntry> entries;
  for (int i = 0; i < 50; ++i) {
    entries.push_back({"hist-" + std::to_string(1700000000000 + i),
                       fmt::format("Dictation number {} about the quarterly budget review and the Straße project", i),
                       1700000000000u + i, "22:13 UTC", 6000, "ggml-base.en-q5_1.bin", 130, 12});
  }
  std::ofstream(folder / "history.json") << kavel::to_json_pretty(kavel::history_json(entries));
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("kavel-mcp-bench-{}", ::getpid());
  std::filesystem::create_directories(folder);
  kavel::platform::fake::set_app_config_dir(folder);
  kavel::platform::fake::put_credential(kavel::kCredentialService, kavel::kMcpTokenUserName, kToken);
  write_history(folder);

  const std::uint16_t mcp_port = kavel::testing::free_loopback_port();
  if (auto started = kavel::start_mcp_server(mcp_port); !started) {
    fmt::print(stderr, "{}\n", started.error());
    return 1;
  }
  httplib::Server trivial;
  trivial.set_tcp_nodelay(true);
  trivial.Post(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"id":1,"jsonrpc":"2.0","result":{}})", "application/json");
  });
  const int trivial_port = trivial.bind_to_any_port("127.0.0.1");
  std::thread trivial_thread([&] { trivial.listen_after_bind(); });
  while (!trivial.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  const std::string status_call =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_status","arguments":{}}})";
  const std::string search_call =
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_dictations","arguments":{"query":"straße","limit":10}}})";
  fmt::print("{:<18} {:>7} {:>11} {:>9} {:>9} {:>14}\n", "request", "clients", "requests/s", "p50 ms", "p99 ms",
             "vs trivial");
  for (int clients : {1, 4, 16}) {
    const Figures base = measure(static_cast<std::uint16_t>(trivial_port), status_call, clients, seconds);
    fmt::print("{:<18} {:>7} {:>11.0f} {:>9.3f} {:>9.3f} {:>14}\n", "trivial handler", clients,
               base.requests_per_second, base.p50_ms, base.p99_ms, "1.00");
    for (const auto& [name, body] : {std::pair{"get_status", status_call}, std::pair{"search_dictations", search_call}}) {
      const Figures f = measure(mcp_port, body, clients, seconds);
      fmt::print("{:<18} {:>7} {:>11.0f} {:>9.3f} {:>9.3f} {:>14.2f}\n", name, clients, f.requests_per_second, f.p50_ms,
                 f.p99_ms, f.requests_per_second / base.requests_per_second);
    }
  }
  kavel::stop_mcp_server();
  trivial.stop();
  trivial_thread.join();
  std::filesystem::remove_all(folder);
  return 0;
}
