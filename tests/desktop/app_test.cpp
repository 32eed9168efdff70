// The real executable inside the desktop session: start-up with hidden windows, the settings
// window showing the front end, a call from the page through the dispatcher, events reaching the
// page, a second launch with a deep link, the tray menu, sleep and wake, the URL scheme, and a
// start in a Wayland session.
//
// The page's console reaches the executable's standard output (KAVEL_WEBVIEW_CONSOLE), where the
// front end reports what it received; the tests read that output with the log lines.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "desktop/app_process.h"
#include "desktop/child_process.h"
#include "support/files.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

CommandResult desktop_ctl(std::vector<std::string> args) {
  args.insert(args.begin(), KAVEL_DESKTOP_CTL);
  return run_command(std::move(args));
}

// The visible top-level windows with exactly this title.
std::vector<std::string> visible_windows(const std::string& title) {
  CommandResult found = run_command({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
  std::vector<std::string> ids;
  std::istringstream lines(found.output);
  for (std::string id; std::getline(lines, id);) ids.push_back(id);
  return ids;
}

class AppTest : public AppProcessTest {
 protected:
  AppTest() : AppProcessTest("kavel-app-test") {}

  // settings.json with onboarding finished, so that "--autostart" keeps the settings window hidden.
  void write_onboarded_settings() { write_settings({}); }

  bool started_up() { return wait_for_output("System tray initialized successfully").has_value(); }

  // Captures the settings window into `shot` until it shows more than a blank surface (a painted
  // page has text and edges: many colours); false when it never does within 20 s.
  static bool painted(const std::string& shot) {
    const std::string id = visible_windows("Kavel").empty() ? "" : visible_windows("Kavel").back();
    if (id.empty()) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (run_command({"/usr/bin/import", "-window", id, shot}).status == 0) {
        const CommandResult colours = run_command({"/usr/bin/identify", "-format", "%k\n", shot});
        if (colours.status == 0 && std::atoi(colours.output.c_str()) > 16) return true;
      }
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }
};

TEST_F(AppTest, AtLoginAfterOnboardingBothWindowsStayHidden) {
  write_onboarded_settings();
  start({"--autostart"});
  ASSERT_TRUE(started_up());
  ASSERT_TRUE(wait_for_output("Configuring overlay window position and Win32 extended styles"));
  ASSERT_TRUE(wait_for_output("kavel: get_settings answered"));  // the hidden page still loads
  EXPECT_TRUE(visible_windows("Kavel").empty());
  EXPECT_TRUE(visible_windows("Kavel Overlay").empty());
  EXPECT_EQ(count_output("Manual launch or first run; displaying settings window"), 0u);
}

TEST_F(AppTest, AFirstRunShowsTheSettingsWindowWithTheOnboarding) {
  start();
  ASSERT_TRUE(started_up());
  EXPECT_TRUE(wait_for_output("Manual launch or first run; displaying settings window"));
  // get_settings went from the page through the dispatcher and back.
  auto answered = wait_for_output("kavel: get_settings answered");
  ASSERT_TRUE(answered);
  EXPECT_NE(answered->find("\"onboarding_completed\":false"), std::string::npos) << *answered;
  EXPECT_EQ(run_command({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Kavel$"}).status, 0);
  EXPECT_TRUE(visible_windows("Kavel Overlay").empty());
  // The page paints a moment after it answered: until then the window is one colour.
  const std::string shot = artefact_dir() + "/app-settings.png";
  EXPECT_TRUE(painted(shot)) << shot;
}

// A Wayland session: WAYLAND_DISPLAY names a socket that takes each connection and closes it at
// once, as a compositor refusing the client would; a toolkit that tries it falls back to X11 by
// itself, so what tells is who knocked. The application's own process must not: its windows go
// to the X server that the key, clipboard and foreground layers speak to. (The page's web
// processes are WebKit's: they may look at the socket, and keep working either way.)
TEST_F(AppTest, InAWaylandSessionTheWindowsGoToTheXServer) {
  const fs::path socket_path = appdata_ / "wayland-test";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  std::mutex mutex;
  std::vector<std::string> knocked;  // the executables of the processes that connected
  std::jthread compositor([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd ready{listener, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ucred peer{};
      socklen_t size = sizeof(peer);
      std::error_code ignored;
      if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
        std::lock_guard lock(mutex);
        knocked.push_back(fs::read_symlink(fs::path("/proc") / std::to_string(peer.pid) / "exe", ignored).string());
      }
      ::close(client);
    }
  });

  start({}, {"WAYLAND_DISPLAY=" + socket_path.string()});
  ASSERT_TRUE(started_up());
  EXPECT_EQ(run_command({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Kavel$"}).status, 0);
  EXPECT_TRUE(wait_for_output("kavel: get_settings answered"));
  compositor.request_stop();
  compositor.join();
  ::close(listener);
  EXPECT_EQ(std::ranges::count(knocked, fs::canonical(KAVEL_APP).string()), 0) << "the application tried Wayland";
}

TEST_F(AppTest, SleepAndWakeReachThePowerMonitorAndThePage) {
  start();
  ASSERT_TRUE(wait_for_output("Power monitoring message window initialized successfully"));
  ASSERT_TRUE(wait_for_output("kavel: get_settings answered"));
  ASSERT_EQ(desktop_ctl({"sleep"}).status, 0);
  EXPECT_TRUE(wait_for_output("Windows power broadcast: PBT_APMSUSPEND (entering sleep/hibernate)"));
  EXPECT_TRUE(wait_for_output("Handling system suspend: stopping recording, purging model from memory"));
  EXPECT_TRUE(wait_for_output("kavel: event system-power-state \"suspend\""));
  ASSERT_EQ(desktop_ctl({"resume"}).status, 0);
  EXPECT_TRUE(wait_for_output("Re-registering hotkey upon system wake"));
  EXPECT_TRUE(wait_for_output("kavel: event system-power-state \"resume\""));
}

TEST_F(AppTest, ASecondLaunchWithALinkExitsZeroAndTheFirstInstanceReceivesIt) {
  start();
  ASSERT_TRUE(started_up());
  ASSERT_TRUE(wait_for_output("kavel: get_settings answered"));
  ChildProcess second({KAVEL_APP, "kavel://auth?code=secret-code&state=s1"},
                      {"APPDATA=" + appdata_.string(), "NO_COLOR=1"});
  while (second.read_line(30s)) {
  }
  EXPECT_EQ(second.wait_exit(), 0);
  // The link is logged without its query.
  auto logged = wait_for_output("Second instance launched with args:");
  ASSERT_TRUE(logged);
  EXPECT_NE(logged->find("\"kavel://auth\"]"), std::string::npos) << *logged;
  EXPECT_EQ(logged->find("secret-code"), std::string::npos) << *logged;
  EXPECT_TRUE(wait_for_output("kavel: event deep-link://new-url"));
  EXPECT_TRUE(wait_for_output("Failed to handle deep link from second instance:"));
}

TEST_F(AppTest, TheTrayMenuPausesAndQuits) {
  start();
  ASSERT_TRUE(started_up());
  ASSERT_TRUE(wait_for_output("kavel: get_settings answered"));
  ASSERT_EQ(desktop_ctl({"tray-wait"}).status, 0);
  ASSERT_EQ(desktop_ctl({"tray-click", "Pause Dictation"}).status, 0);
  EXPECT_TRUE(wait_for_output("Tray menu: 'Pause/Resume' toggled"));
  // The pause reaches the preference and the page.
  EXPECT_TRUE(wait_for_output("kavel: event settings-updated"));
  EXPECT_NE(read_file_text(appdata_ / "com.kavel.app" / "settings.json").find("\"is_paused\": true"), std::string::npos);

  ASSERT_EQ(desktop_ctl({"tray-click", "Quit Kavel"}).status, 0);
  EXPECT_TRUE(wait_for_output("Tray menu: 'Quit' selected. Terminating application gracefully."));
  EXPECT_EQ(app_->wait_exit(), 0);
}

TEST_F(AppTest, TheUrlSchemeIsRegisteredAtStart) {
  start();
  ASSERT_TRUE(started_up());
  ASSERT_TRUE(wait_for_output("kavel: get_settings answered"));
  const char* data_home = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data_home, nullptr);
  const std::string entry = read_file_text(fs::path(data_home) / "applications" / "kavel-url-kavel.desktop");
  EXPECT_NE(entry.find("Exec=\"" + fs::canonical(KAVEL_APP).string() + "\" %u"), std::string::npos) << entry;
  CommandResult handler = run_command({"/usr/bin/gio", "mime", "x-scheme-handler/kavel"});
  EXPECT_NE(handler.output.find("kavel-url-kavel.desktop"), std::string::npos) << handler.output;
}

}  // namespace
}  // namespace kavel::test
