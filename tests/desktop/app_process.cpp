#include "desktop/app_process.h"

#include <unistd.h>

#include <fstream>
#include <iostream>

namespace kavel::test {

namespace fs = std::filesystem;

void AppProcessTest::SetUp() {
  appdata_ = fs::temp_directory_path() / (folder_prefix_ + "-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(appdata_);
  fs::create_directories(appdata_);
}

void AppProcessTest::TearDown() {
  if (HasFailure() && app_) {
    for (const auto& line : app_->lines()) std::cerr << "  app: " << line << "\n";
  }
  if (app_ && app_->running()) app_->wait_exit(0ms);
  app_.reset();
  fs::remove_all(appdata_);
}

void AppProcessTest::write_settings(const StartSettings& settings) {
  const fs::path folder = appdata_ / "com.kavel.app";
  fs::create_directories(folder);
  std::ofstream(folder / "settings.json")
      << R"({"hotkey": ")" << settings.hotkey << R"(", "mode": ")" << settings.mode
      << R"(", "mic_device": "", "model_name": "ggml-base.en-q5_1.bin", )"
      << R"("is_paused": false, "mcp_server_enabled": false, "onboarding_completed": )"
      << (settings.onboarded ? "true}" : "false}");
}

ChildProcess& AppProcessTest::start(std::vector<std::string> args, std::vector<std::string> env) {
  if (!fs::exists(appdata_ / "com.kavel.app" / "settings.json")) write_settings({.onboarded = false});
  std::vector<std::string> argv{KAVEL_APP};
  argv.insert(argv.end(), args.begin(), args.end());
  env.insert(env.end(), {"APPDATA=" + appdata_.string(), "NO_COLOR=1", "KAVEL_WEBVIEW_CONSOLE=1"});
  // The page's console reaches standard error: both streams are read as one.
  app_ = std::make_unique<ChildProcess>(argv, std::move(env), true);
  return *app_;
}

std::optional<std::size_t> AppProcessTest::wait_for(const std::string& text, std::size_t from,
                                                    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (std::size_t i = from;; ++i) {
    while (i >= app_->lines().size()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms || !app_->read_line(left)) return std::nullopt;
    }
    if (app_->lines()[i].find(text) != std::string::npos) return i;
  }
}

std::optional<std::string> AppProcessTest::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
  const std::optional<std::size_t> found = wait_for(text, 0, timeout);
  if (!found) return std::nullopt;
  return app_->lines()[*found];
}

std::size_t AppProcessTest::count_output(const std::string& text) const {
  std::size_t count = 0;
  for (const auto& line : app_->lines()) count += line.find(text) != std::string::npos;
  return count;
}

}  // namespace kavel::test
