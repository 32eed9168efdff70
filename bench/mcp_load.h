#pragma once
// The load of the MCP benchmarks: keep-alive clients posting one JSON-RPC body with the bearer
// token, beside a trivial handler of the same HTTP library in the same run, and the table they
// print. Shared by mcp_bench (token in the fake store) and mcp_keyring_bench (the real store).
#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/json.h"
#include "history/history.h"

namespace kavel::bench {

using Clock = std::chrono::steady_clock;

struct Figures {
  double requests_per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
};

// `clients` threads, each on its own keep-alive connection, post `body` until the time is up.
inline Figures measure(std::uint16_t port, const std::string& token, const std::string& body, int clients,
                       double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<int> transport_errors{0};
  std::vector<std::vector<double>> latencies(clients);
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      const httplib::Headers headers{{"Authorization", "Bearer " + token}};
      while (!stop.load(std::memory_order_relaxed)) {
        const auto at = Clock::now();
        const auto reply = client.Post("/mcp", headers, body, "application/json");
        if (!reply) {
          // A connection closed under the client, or a reply later than its time-out: reported
          // with the server's port, and the client goes on.
          ++transport_errors;
          continue;
        }
        if (reply->status != 200) {
          fmt::print(stderr, "request to port {} answered {}\n", port, reply->status);
          std::abort();
        }
        latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  if (transport_errors > 0) {
    fmt::print(stderr, "{} requests to port {} from {} clients failed in transport\n", transport_errors.load(), port, clients);
  }
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) { return all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))]; };
  return {static_cast<double>(all.size()) / elapsed, at(0.50), at(0.99)};
}

// The 50 entries the application keeps at most, in the form it writes them.
inline void write_bench_history(const std::filesystem::path& folder) {
  std::vector<HistoryEntry> entries;
  for (int i = 0; i < 50; ++i) {
    entries.push_back({"hist-" + std::to_string(1700000000000 + i),
                       fmt::format("Dictation number {} about the quarterly budget review and the Straße project", i),
                       1700000000000u + i, "22:13 UTC", 6000, "ggml-base.en-q5_1.bin", 130, 12});
  }
  std::ofstream(folder / "history.json") << to_json_pretty(history_json(entries));
  // A file this fresh is parsed again on every read until its times are 2 s old (a second write
  // within the file system's timestamp granularity could keep its stamp); the application's
  // history is older than that between dictations, so the measurement starts once it is.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

// A trivial handler of the same HTTP library on a port of its own, for the ratio.
struct TrivialServer {
  httplib::Server server;
  std::thread thread;
  std::uint16_t port = 0;

  TrivialServer() {
    server.set_tcp_nodelay(true);
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"id":1,"jsonrpc":"2.0","result":{}})", "application/json");
    });
    port = static_cast<std::uint16_t>(server.bind_to_any_port("127.0.0.1"));
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TrivialServer() {
    server.stop();
    thread.join();
  }
};

inline const std::string kStatusCall =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_status","arguments":{}}})";
inline const std::string kSearchCall =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_dictations","arguments":{"query":"straße","limit":10}}})";

// For 1, 4 and 16 clients: the trivial handler, then get_status and search_dictations against the
// MCP endpoint at `mcp_port`, each with its ratio to the trivial handler. `label` names the case.
inline void run_cases(std::string_view label, std::uint16_t mcp_port, const std::string& token, double seconds) {
  const TrivialServer trivial;
  fmt::print("{:<28} {:>7} {:>11} {:>9} {:>9} {:>11}\n", label, "clients", "requests/s", "p50 ms", "p99 ms",
             "vs trivial");
  for (int clients : {1, 4, 16}) {
    const Figures base = measure(trivial.port, token, kStatusCall, clients, seconds);
    fmt::print("{:<28} {:>7} {:>11.0f} {:>9.3f} {:>9.3f} {:>11}\n", "trivial handler", clients,
               base.requests_per_second, base.p50_ms, base.p99_ms, "1.00");
    for (const auto& [name, body] : {std::pair{"get_status", kStatusCall}, std::pair{"search_dictations", kSearchCall}}) {
      const Figures f = measure(mcp_port, token, body, clients, seconds);
      fmt::print("{:<28} {:>7} {:>11.0f} {:>9.3f} {:>9.3f} {:>11.2f}\n", name, clients, f.requests_per_second, f.p50_ms,
                 f.p99_ms, f.requests_per_second / base.requests_per_second);
    }
  }
}

}  // namespace kavel::bench
