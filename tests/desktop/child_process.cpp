#include "desktop/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace kavel::test {
namespace {

using nlohmann::json;

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::optional<int> decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return std::nullopt;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> env, bool merge_stderr) {
  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) return;
  // Entries of `env` replace variables of the same name.
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const auto& entry : env) replaced = replaced || name_of(entry) == name_of(*e);
    if (!replaced) environment.emplace_back(*e);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  if (merge_stderr) posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
  auto args = c_strings(argv);
  auto envp = c_strings(environment);
  if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  in_ = in_pipe[1];
  out_ = out_pipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void ChildProcess::write_line(const std::string& line) {
  std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      lines_.push_back(line);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool ChildProcess::running() {
  if (status_ || pid_ <= 0) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) != pid_) return true;
  status_ = decode_status(raw);
  return false;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int raw = 0;
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = decode_status(raw);
      return status_;
    }
    std::this_thread::sleep_for(20ms);
  }
  kill(pid_, SIGKILL);
  int raw = 0;
  waitpid(pid_, &raw, 0);
  status_ = -1;
  return std::nullopt;
}

CommandResult run_command(std::vector<std::string> argv, std::chrono::milliseconds timeout) {
  ChildProcess child(std::move(argv));
  CommandResult result;
  if (!child.started()) return result;
  while (auto line = child.read_line(timeout)) result.output += *line + "\n";
  result.status = child.wait_exit(timeout).value_or(-1);
  return result;
}

JsonLinesPeer::JsonLinesPeer(std::vector<std::string> argv, std::vector<std::string> env)
    : process_(std::move(argv), std::move(env)) {}

nlohmann::json JsonLinesPeer::ready(std::chrono::milliseconds timeout) {
  return wait_for([](const nlohmann::json& line) { return line.value("ready", false); }, timeout);
}

nlohmann::json JsonLinesPeer::wait_for(const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds timeout) {
  auto matches = [&](const std::string& text) {
    nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    return !line.is_discarded() && line.is_object() && match(line) ? line : nlohmann::json();
  };
  for (const auto& text : process_.lines()) {
    if (auto line = matches(text); !line.is_null()) return line;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto text = process_.read_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (!text) break;
    if (auto line = matches(*text); !line.is_null()) return line;
  }
  return nullptr;
}

nlohmann::json JsonLinesPeer::request(nlohmann::json body, std::chrono::milliseconds timeout) {
  const int id = next_id_++;
  body["id"] = id;
  process_.write_line(body.dump());
  nlohmann::json answer =
      wait_for([id](const nlohmann::json& line) { return line.contains("id") && line["id"] == id; }, timeout);
  if (answer.is_object()) answer.erase("id");
  return answer;
}

Probe::Probe(std::vector<std::string> extra_args, std::vector<std::string> env)
    : JsonLinesPeer(
          [&] {
            std::vector<std::string> argv{KAVEL_SHELL_PROBE};
            argv.insert(argv.end(), extra_args.begin(), extra_args.end());
            return argv;
          }(),
          std::move(env)) {}

nlohmann::json Probe::eval(const std::string& window, const std::string& body) {
  return request({{"op", "eval"}, {"window", window}, {"js", body}});
}

nlohmann::json Probe::eval_when(const std::string& window, const std::string& condition, const std::string& value) {
  // Pages load and events arrive on their own time: poll for up to 20 s.
  const std::string body = "for (let i = 0; i < 400; i++) {\n"
                           "  try { if (" + condition + ") break; } catch (e) {}\n"
                           "  await new Promise((resolve) => setTimeout(resolve, 50));\n"
                           "}\n"
                           "return " + value + ";";
  nlohmann::json answer = eval(window, body);
  return answer.contains("ok") ? answer["ok"] : answer;
}

bool Probe::page_loaded(const std::string& window) {
  // Asked without awaiting anything: a script still running when the page replaces about:blank
  // would never answer.
  for (int attempt = 0; attempt < 200; ++attempt) {
    json answer = eval(window, "return location.protocol === 'app:' && document.readyState === 'complete' && !!window.__KAVEL__;");
    if (answer == json({{"ok", true}})) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

std::string artefact_dir() {
  std::filesystem::path dir = std::filesystem::path(KAVEL_TEST_ARTEFACTS);
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace kavel::test
