// Sign-in with the real executable inside the desktop session: the fake services run as a
// process (kavel-fake-auth), a stand-in browser is the session's default http handler, and the
// link back comes in through the registered kavel:// scheme and the second-instance path.
// The page's console reaches the executable's output (KAVEL_WEBVIEW_CONSOLE), where the front
// end logs every "auth-state-changed" it receives.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "desktop/child_process.h"
#include "support/files.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kApiKey = "test-web-api-key";  // the fake's key
constexpr const char* kRefreshToken = "refresh-token-1";

std::string required_env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

// The stored refresh token, ended by a line feed (secret-tool prints none; the output is read
// by whole lines).
CommandResult keyring_refresh_token() {
  return run_command(
      {"/bin/sh", "-c", "/usr/bin/secret-tool lookup service Kavel username firebase_refresh_token && echo"});
}

class DesktopSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / fmt::format("kavel-sign-in-{}", ::getpid());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "appdata" / "com.kavel.app");
    std::ofstream(folder_ / "appdata" / "com.kavel.app" / "settings.json")
        << R"({"hotkey": "Ctrl+Alt+Space", "mode": "hold_to_talk", "model_name": "ggml-base.en-q5_1.bin", )"
           R"("is_paused": false, "mcp_server_enabled": false, "onboarding_completed": true})";
    register_browser();
    fake_ = std::make_unique<ChildProcess>(std::vector<std::string>{KAVEL_FAKE_AUTH});
    const auto announced = fake_->read_line();
    ASSERT_TRUE(announced && announced->starts_with("port ")) << announced.value_or("(nothing)");
    port_ = std::stoi(announced->substr(5));
  }

  void TearDown() override {
    stop_app();
    fake_.reset();
    fs::remove_all(folder_);
  }

  // A script that notes each URL it is given, as the default handler of http and https in the
  // session's XDG folders.
  void register_browser() {
    const fs::path script = folder_ / "browser.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder_ / "opened.txt").string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    const fs::path applications = fs::path(required_env("XDG_DATA_HOME")) / "applications";
    fs::create_directories(applications);
    std::ofstream(applications / "kavel-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\n"
        << "Exec=\"" << script.string() << "\" %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    for (const char* scheme : {"x-scheme-handler/http", "x-scheme-handler/https"}) {
      ASSERT_EQ(run_command({"/usr/bin/gio", "mime", scheme, "kavel-test-browser.desktop"}).status, 0);
    }
  }

  std::vector<std::string> app_environment() const {
    const std::string base = fmt::format("http://127.0.0.1:{}", port_);
    return {"APPDATA=" + (folder_ / "appdata").string(),
            "NO_COLOR=1",
            "KAVEL_WEBVIEW_CONSOLE=1",
            "KAVEL_SITE_URL=" + base,
            "KAVEL_IDENTITY_URL=" + base,
            "KAVEL_SECURETOKEN_URL=" + base,
            std::string("KAVEL_FIREBASE_API_KEY=") + kApiKey};
  }

  void start_app() {
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{KAVEL_APP}, app_environment(), true);
    ASSERT_TRUE(wait_for_output("kavel: get_settings answered"));
  }

  // No orderly stop exists besides the tray's quit; the test ends the process itself. Its output
  // is kept for the check on secrets.
  void stop_app() {
    if (!app_) return;
    app_->wait_exit(0ms);
    output_.insert(output_.end(), app_->lines().begin(), app_->lines().end());
    app_.reset();
  }

  // The first output line of this run holding `text`, waiting for it when it has not come yet.
  std::optional<std::string> wait_for_output(const std::string& text, std::chrono::milliseconds timeout = 30s) {
    for (const auto& line : app_->lines()) {
      if (line.find(text) != std::string::npos) return line;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = app_->read_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
      if (!line) return std::nullopt;
      if (line->find(text) != std::string::npos) return line;
    }
    return std::nullopt;
  }

  // Presses the account row's button ("Sign in" or "Sign out") as a user would: the settings
  // window takes the keyboard focus and Tab walks the page in document order (the title bar's
  // Minimize and Close, then the account button).
  void press_account_button() {
    CommandResult window = run_command({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Kavel$"});
    ASSERT_EQ(window.status, 0);
    const std::string id = window.output.substr(0, window.output.find('\n'));
    ASSERT_EQ(run_command({"/usr/bin/xdotool", "windowfocus", "--sync", id}).status, 0);
    // XTest key presses to the focused window (a key sent to a window id is synthetic, and
    // GTK ignores those).
    ASSERT_EQ(run_command({"/usr/bin/xdotool", "key", "--delay", "100", "Tab", "Tab", "Tab", "space"}).status, 0);
  }

  // The URLs the stand-in browser was given so far.
  std::vector<std::string> opened_urls() const {
    std::vector<std::string> urls;
    std::ifstream in(folder_ / "opened.txt");
    for (std::string line; std::getline(in, line);) urls.push_back(line);
    return urls;
  }

  std::optional<std::string> wait_for_browser(std::size_t count) {
    for (int i = 0; i < 300; ++i) {
      if (auto urls = opened_urls(); urls.size() >= count) return urls[count - 1];
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // Follows the sign-in URL as the browser would: /login answers with the link back to the app.
  std::string follow(const std::string& url) {
    const std::string prefix = fmt::format("http://127.0.0.1:{}", port_);
    if (!url.starts_with(prefix)) return {};
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Get(url.substr(prefix.size()));
    if (!res || res->status != 302) return {};
    return res->get_header_value("Location");
  }

  nlohmann::json fake_requests() {
    fake_->write_line("requests");
    auto line = fake_->read_line();
    return line ? nlohmann::json::parse(*line) : nlohmann::json::array();
  }

  std::size_t token_requests() {
    std::size_t count = 0;
    for (const auto& request : fake_requests()) count += request["target"].get<std::string>().starts_with("/v1/token");
    return count;
  }

  fs::path cached_user() const { return folder_ / "appdata" / "com.kavel.app" / "cached_user.json"; }

  fs::path folder_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> fake_;
  std::unique_ptr<ChildProcess> app_;
  std::vector<std::string> output_;  // the lines of the runs that ended, and of the second instance
};

TEST_F(DesktopSignIn, BrowserSignInRestoreAndSignOut) {
  start_app();
  ASSERT_TRUE(wait_for_output("No saved credentials in Windows Credential Manager; starting in signed-out mode"));

  // Sign in: the real opener hands the URL to the stand-in browser.
  press_account_button();
  const auto sign_in_url = wait_for_browser(1);
  ASSERT_TRUE(sign_in_url) << "the browser was never opened";
  const std::string link = follow(*sign_in_url);
  ASSERT_TRUE(link.starts_with("kavel://auth?code=")) << link;

  // The link comes back through the registered scheme: a second instance hands it on and exits.
  ChildProcess opener({"/usr/bin/gio", "open", link}, {"APPDATA=" + (folder_ / "appdata").string(), "NO_COLOR=1"}, true);
  while (opener.read_line()) {
  }
  EXPECT_EQ(opener.wait_exit(), 0);
  output_.insert(output_.end(), opener.lines().begin(), opener.lines().end());
  EXPECT_TRUE(wait_for_output("Second instance launched with args:"));
  ASSERT_TRUE(wait_for_output(R"(kavel: event auth-state-changed {"isAuthenticated":true})"));
  const CommandResult stored = keyring_refresh_token();
  EXPECT_EQ(stored.status, 0);
  EXPECT_EQ(stored.output, std::string(kRefreshToken) + "\n");
  EXPECT_TRUE(fs::exists(cached_user()));

  // A restart restores the session through the token service.
  stop_app();
  const std::size_t refreshes = token_requests();
  start_app();
  EXPECT_TRUE(wait_for_output("Silent session restoration succeeded: email=ada@example.com"));
  EXPECT_EQ(token_requests(), refreshes + 1);

  // Sign out: the keyring entry and the cache go, and the next start is signed out.
  press_account_button();
  ASSERT_TRUE(wait_for_output(R"(kavel: event auth-state-changed {"isAuthenticated":false})"));
  EXPECT_TRUE(wait_for_output("User signed out"));
  EXPECT_NE(keyring_refresh_token().status, 0);
  EXPECT_FALSE(fs::exists(cached_user()));
  stop_app();
  start_app();
  EXPECT_TRUE(wait_for_output("No saved credentials in Windows Credential Manager; starting in signed-out mode"));
  EXPECT_EQ(token_requests(), refreshes + 1);
  EXPECT_EQ(opened_urls().size(), 1u);
  stop_app();

  // No secret in any line the processes wrote: the key, the tokens, the code and the verifier
  // as the services saw them.
  std::set<std::string> secrets{kApiKey, kRefreshToken, "id-token-1"};
  for (const auto& request : fake_requests()) {
    const auto body = nlohmann::json::parse(request["body"].get<std::string>(), nullptr, false);
    if (!body.is_object()) continue;
    for (const char* field : {"code", "verifier", "token"}) {
      if (body.contains(field) && body[field].is_string()) secrets.insert(body[field].get<std::string>());
    }
  }
  ASSERT_GE(secrets.size(), 6u);  // the exchange's code and verifier, the custom token
  for (const auto& line : output_) {
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kavel::test
