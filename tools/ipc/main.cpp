// kavel-ipc [--appdata DIR] [ARG...]
//
// Starts the core as the application does, but on the platform test doubles, with DIR (else the
// environment's APPDATA) as the per-user application-data folder: settings and logs go below it.
// The remaining ARGs are the application's arguments (e.g. --autostart). Reads one
// request per line from standard input:
//     {"cmd": NAME, "args": {...}}       ("args" left out: an empty object)
//     {"cmd": NAME, "bytes": [1, 2, 3]}  (a raw byte payload instead of JSON arguments)
// and hands each to the same dispatcher the windows use, one at a time. Writes one JSON line per
// reply, {"ok": VALUE} or {"err": VALUE}, and one per event the core sends,
// {"event": NAME, "payload": VALUE}. Logs go to standard error. Ends at the end of the input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "core/threads.h"
#include "app/app.h"
#include "platform/fake/control.h"
#include "platform/shell.h"

namespace {

namespace fake = kavel::platform::fake;

std::mutex g_out_mutex;

void print_line(const nlohmann::ordered_json& line) {
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(g_out_mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_event(const fake::EmittedEvent& event) {
  auto payload = nlohmann::ordered_json::parse(event.payload_json, nullptr, false);
  if (payload.is_discarded()) payload = event.payload_json;
  print_line({{"event", event.name}, {"payload", std::move(payload)}});
}

kavel::IpcPayload payload_of(const nlohmann::json& request) {
  if (const auto bytes = request.find("bytes"); bytes != request.end()) {
    return kavel::IpcBytes{bytes->get<std::vector<std::uint8_t>>()};
  }
  const auto args = request.find("args");
  return args == request.end() ? nlohmann::json::object() : *args;
}

void serve_requests() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      const auto request = nlohmann::json::parse(line);
      auto reply = fake::invoke(request.at("cmd").get<std::string>(), payload_of(request)).get();
      print_line(reply ? nlohmann::ordered_json{{"ok", *reply}} : nlohmann::ordered_json{{"err", reply.error()}});
    } catch (const nlohmann::json::exception& e) {
      print_line({{"err", std::string("kavel-ipc: bad request: ") + e.what()}});
    }
  }
  kavel::platform::exit_app(0);
}

// The folder doubles answer as the real layer would for this APPDATA.
bool script_folders() {
  const char* appdata = std::getenv("APPDATA");
  if (appdata == nullptr) return false;
  const std::filesystem::path base = std::filesystem::absolute(appdata);
  fake::set_appdata_dir(base);
  fake::set_app_config_dir(base / "com.kavel.app");
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    fake::set_executable_path(executable);
    fake::set_resource_dir(executable.parent_path());
  }
  fake::set_current_dir(std::filesystem::current_path());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--appdata" && i + 1 < argc) {
      ::setenv("APPDATA", argv[++i], 1);
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (!script_folders()) {
    std::fputs("kavel-ipc: give the application-data folder with --appdata DIR or APPDATA\n", stderr);
    return 2;
  }
  // Standard output carries the protocol, so the console log goes to standard error.
  auto console = kavel::console_log_config_from_env();
  console.out = stderr;
  kavel::replace_console_logging(console);

  fake::set_event_listener(print_event);
  if (auto reader = kavel::spawn_named("kavel-ipc-reader", serve_requests); !reader) {
    std::fprintf(stderr, "kavel-ipc: %s\n", reader.error().c_str());
    return 1;
  }
  kavel::end_process(kavel::run(args));
}
