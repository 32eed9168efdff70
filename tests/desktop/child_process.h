#pragma once
// A child process for the desktop tests: stdin and stdout are pipes (stdout read line by line),
// stderr is inherited. Waiting is always bounded so a broken program fails the test instead of
// hanging it.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kavel::test {

using namespace std::chrono_literals;

class ChildProcess {
 public:
  // Starts argv[0] (a path) with the arguments; `env` entries ("NAME=value") are added to the
  // environment of the test. With `merge_stderr` standard error goes to the same pipe.
  explicit ChildProcess(std::vector<std::string> argv, std::vector<std::string> env = {}, bool merge_stderr = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether the process has not ended yet (collects its status when it has).
  bool running();
  void write_line(const std::string& line);
  // The next line of standard output; nullopt at the end of output or after `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = 30s);
  // Every line read so far.
  const std::vector<std::string>& lines() const { return lines_; }
  // The exit status, or nullopt when the process did not end within `timeout` (it is then killed).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 30s);

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
  std::optional<int> status_;
};

// Runs a command to its end and returns its exit status and standard output.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult run_command(std::vector<std::string> argv, std::chrono::milliseconds timeout = 30s);

// A JSON-lines conversation with a helper program: requests carry an "id" that the answer repeats.
class JsonLinesPeer {
 public:
  explicit JsonLinesPeer(std::vector<std::string> argv, std::vector<std::string> env = {});

  ChildProcess& process() { return process_; }
  // Waits for the program's {"ready": true, ...} line and returns it; null on time-out.
  nlohmann::json ready(std::chrono::milliseconds timeout = 30s);
  // Sends a request and returns its answer ({"ok": ...} or {"err": ...}); null on time-out.
  nlohmann::json request(nlohmann::json request, std::chrono::milliseconds timeout = 30s);
  // The first line (already read or still to come) that `match` accepts; null on time-out.
  nlohmann::json wait_for(const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds timeout = 30s);

 private:
  ChildProcess process_;
  int next_id_ = 1;
};

// A JSON-lines conversation with kavel-shell-probe (see shell_probe.cpp).
class Probe : public JsonLinesPeer {
 public:
  explicit Probe(std::vector<std::string> extra_args = {}, std::vector<std::string> env = {});

  // Waits for the probe's {"ready": true}.
  bool ready() { return !JsonLinesPeer::ready().is_null(); }
  // Runs an async function body in a page and returns its awaited value (or {"err": ...}).
  nlohmann::json eval(const std::string& window, const std::string& body);
  // Polls `condition` (a JS expression) in the page until it holds; returns the last value of
  // `value` (a JS expression).
  nlohmann::json eval_when(const std::string& window, const std::string& condition, const std::string& value);
  // Waits until the window's page is the front end, loaded.
  bool page_loaded(const std::string& window);
};

// The folder of the test artefacts (screenshots), created on demand.
std::string artefact_dir();

}  // namespace kavel::test
