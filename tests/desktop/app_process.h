#pragma once
// The application executable run whole inside the desktop session, one run per test: its own
// APPDATA folder, a settings.json written before the start, the page's console on its output
// (KAVEL_WEBVIEW_CONSOLE, merged with the log) and bounded waits for output lines. A test's
// fixture derives from AppProcessTest and keeps only what its own tests add.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/child_process.h"

namespace kavel::test {

// What settings.json holds at the start. The MCP server stays off: no test takes the
// application's port.
struct StartSettings {
  std::string hotkey = "Ctrl+Alt+Space";
  std::string mode = "hold_to_talk";
  bool onboarded = true;
};

class AppProcessTest : public ::testing::Test {
 protected:
  // `folder_prefix` names the test's APPDATA folder under the temporary folder.
  explicit AppProcessTest(std::string folder_prefix) : folder_prefix_(std::move(folder_prefix)) {}

  void SetUp() override;
  // Ends the application (no orderly stop exists besides the tray's quit) and removes its folder;
  // after a failure its output goes to the test's log first.
  void TearDown() override;

  void write_settings(const StartSettings& settings);
  // Starts the executable with `args` and `env` ("NAME=value") added to the environment; without
  // a settings.json, a first run's (not onboarded).
  ChildProcess& start(std::vector<std::string> args = {}, std::vector<std::string> env = {});

  // The index of the first output line from `from` on that holds `text`, waiting for it.
  std::optional<std::size_t> wait_for(const std::string& text, std::size_t from = 0,
                                      std::chrono::milliseconds timeout = 30s);
  // The first output line holding `text`, waiting for it when it has not come yet.
  std::optional<std::string> wait_for_output(const std::string& text, std::chrono::milliseconds timeout = 30s);
  // How many output lines so far hold `text`.
  std::size_t count_output(const std::string& text) const;

  std::filesystem::path appdata_;
  std::unique_ptr<ChildProcess> app_;

 private:
  std::string folder_prefix_;
};

}  // namespace kavel::test
