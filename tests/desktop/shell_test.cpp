// The GTK shell of the Linux layer, driven through kavel-shell-probe inside the desktop session:
// windows, the served front end, calls and replies, events, single instance and deep links, and
// the tray, sleep notifications, URL scheme and opener of the real layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/child_process.h"
#include "support/files.h"

namespace kavel::test {
namespace {

using nlohmann::json;

const json kOk = {{"ok", nullptr}};

CommandResult desktop_ctl(std::vector<std::string> args) {
  args.insert(args.begin(), KAVEL_DESKTOP_CTL);
  return run_command(std::move(args));
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(probe_.process().started());
    ASSERT_TRUE(probe_.ready()) << "the probe did not come up";
    ASSERT_TRUE(probe_.page_loaded("settings"));
    ASSERT_TRUE(probe_.page_loaded("overlay"));
  }

  // Every test ends the probe, so the next one starts as the first instance again.
  void TearDown() override {
    if (probe_.process().running()) {
      probe_.process().write_line(json{{"op", "exit"}, {"status", 0}}.dump());
      EXPECT_EQ(probe_.process().wait_exit(), 0);
    }
  }

  json wait_for_key(const std::string& key, const json& value) {
    return probe_.wait_for([&](const json& line) { return line.contains(key) && line[key] == value; });
  }

  bool visible(const std::string& window) {
    json answer = probe_.request({{"op", "visible"}, {"window", window}});
    return answer.value("ok", false);
  }

  Probe probe_;
};

TEST_F(ShellTest, WindowsStartHiddenAndTheSettingsPageLoadsItsSettings) {
  EXPECT_FALSE(visible("settings"));
  EXPECT_FALSE(visible("overlay"));

  json call = probe_.wait_for([](const json& line) { return line.contains("call"); });
  ASSERT_TRUE(call.is_object());
  EXPECT_EQ(call["call"]["command"], "get_settings");
  EXPECT_EQ(call["call"]["window"], "settings");

  EXPECT_EQ(probe_.request({{"op", "show"}, {"window", "settings"}}), kOk);
  EXPECT_TRUE(visible("settings"));
  // onboarding_completed is false in the probe's settings: the page shows the onboarding.
  EXPECT_EQ(probe_.eval_when("settings", "document.querySelector('[data-view]')",
                             "document.querySelector('[data-view]').dataset.view"),
            "onboarding");
  EXPECT_EQ(probe_.eval("overlay", "return window.__KAVEL__.label"), json({{"ok", "overlay"}}));

  const std::string shot = artefact_dir() + "/shell-settings.png";
  EXPECT_EQ(run_command({"/usr/bin/import", "-window", "root", shot}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(ShellTest, PageCallsGetTheirReplyOrTheirErrorText) {
  struct Case {
    std::string invoke;
    json expected;
  };
  const Case cases[] = {
      {"invoke('echo', { list: [1, 'x'], flag: true })", {{"ok", {{"list", {1, "x"}}, {"flag", true}}}}},
      {"invoke('echo')", {{"ok", nullptr}}},
      {"invoke('later')", {{"ok", "done"}}},
      {"invoke('fail')", {{"err", "it failed"}}},
      {"invoke('nope', {})", {{"err", "Command nope not found"}}},
      {"invoke('get_settings ')", {{"err", "Command get_settings  not found"}}},
      {"invoke('plugin:nothing|here')", {{"err", "Command plugin:nothing|here not found"}}},
  };
  for (const Case& c : cases) {
    json answer = probe_.eval("settings", "try { return { ok: await window.__KAVEL__." + c.invoke +
                                              " }; } catch (e) { return { err: e }; }");
    EXPECT_EQ(answer, json({{"ok", c.expected}})) << c.invoke;
  }
}

TEST_F(ShellTest, EventsReachEveryPageAsDomEvents) {
  const std::string listen = "window.__seen = []; window.addEventListener('probe-event', (e) => __seen.push(e.detail));"
                             "return true;";
  ASSERT_EQ(probe_.eval("settings", listen), json({{"ok", true}}));
  ASSERT_EQ(probe_.eval("overlay", listen), json({{"ok", true}}));
  EXPECT_EQ(probe_.request({{"op", "emit"}, {"name", "probe-event"}, {"payload", {{"n", 1}, {"text", "a\u2028b"}}}}), kOk);
  for (const char* window : {"settings", "overlay"}) {
    EXPECT_EQ(probe_.eval_when(window, "__seen.length > 0", "__seen"), json::array({{{"n", 1}, {"text", "a\u2028b"}}}))
        << window;
  }

  // The overlay view follows "dictation-state".
  EXPECT_EQ(probe_.request({{"op", "emit"}, {"name", "dictation-state"}, {"payload", {{"state", "listening"}, {"profile_name", "Email"}}}}), kOk);
  EXPECT_EQ(probe_.eval_when("overlay", "document.querySelector('.pill').dataset.state === 'listening'",
                             "document.querySelector('.pill-detail').textContent"),
            "Email");
  // ... and its level meter follows "audio-level" while listening.
  EXPECT_EQ(probe_.request({{"op", "emit"}, {"name", "audio-level"}, {"payload", 1.0}}), kOk);
  EXPECT_EQ(probe_.eval_when("overlay", "document.querySelector('.bar:nth-child(3)').style.transform !== 'scaleY(0.15)'",
                             "document.querySelector('.bar:nth-child(3)').style.transform"),
            "scaleY(1)");
  // The settings view renders the record of "settings-updated".
  EXPECT_EQ(probe_.request({{"op", "emit"}, {"name", "settings-updated"},
                            {"payload", {{"hotkey", "Ctrl+Shift+K"}, {"mode", "toggle"}, {"onboarding_completed", true},
                                         {"is_paused", false}, {"model_name", "m"}, {"language", "en"}}}}),
            kOk);
  EXPECT_EQ(probe_.eval_when("settings", "document.querySelector('[data-view=home]')",
                             "document.querySelector('[data-view=home] kbd').textContent"),
            "Ctrl+Shift+K");
}

TEST_F(ShellTest, EventsWithABadNameOrPayloadAreRefused) {
  json bad_name = probe_.request({{"op", "emit"}, {"name", "bad name"}, {"payload", 1}});
  EXPECT_TRUE(bad_name.contains("err")) << bad_name;
  json bad_payload = probe_.request({{"op", "emit"}, {"name", "ok-name"}, {"payload_text", "{\"a\": "}});
  EXPECT_TRUE(bad_payload.contains("err")) << bad_payload;
  json quoted = probe_.request({{"op", "emit"}, {"name", "ok-name"}, {"payload_text", "\"'); alert(1); ('\""}});
  EXPECT_EQ(quoted, kOk);
}

TEST_F(ShellTest, TheFrontEndIsServedUnderItsContentSecurityPolicy) {
  EXPECT_EQ(probe_.eval("settings", "return location.origin + location.pathname"), json({{"ok", "app://localhost/index.html"}}));
  // script-src 'self' keeps inline scripts out: the refusal comes as a violation event, and a
  // script let in would say so itself.
  EXPECT_EQ(probe_.eval("settings",
                        "const outcome = new Promise((done) => {"
                        "  document.addEventListener('securitypolicyviolation',"
                        "    (e) => e.effectiveDirective.startsWith('script-src') && done('refused'));"
                        "  addEventListener('inline-ran', () => done('ran'));"
                        "});"
                        "const s = document.createElement('script');"
                        "s.textContent = 'window.__inline = 1; dispatchEvent(new Event(\"inline-ran\"))';"
                        "document.head.append(s);"
                        "return [await outcome, window.__inline === undefined];"),
            json({{"ok", {"refused", true}}}));
  // The stylesheet was served and applied.
  EXPECT_EQ(probe_.eval("settings", "return getComputedStyle(document.querySelector('.titlebar')).height"),
            json({{"ok", "32px"}}));
  EXPECT_EQ(probe_.eval("settings", "return await fetch('/missing.js').then((r) => r.status, () => 'failed')"),
            json({{"ok", "failed"}}));
}

// A document of another origin that WebKit itself would load (it keeps pages off local files
// before the shell is asked): the shell's policy refuses it.
TEST_F(ShellTest, PagesStayOnTheAppOrigin) {
  const std::string elsewhere = "data:text/html,elsewhere";
  ASSERT_EQ(probe_.eval("settings", "location.href = '" + elsewhere + "'; return true;"), json({{"ok", true}}));
  json decided = probe_.wait_for([&](const json& line) { return line.contains("navigation") && line["navigation"]["uri"] == elsewhere; });
  ASSERT_TRUE(decided.is_object()) << "the navigation never reached the shell's policy";
  EXPECT_EQ(decided["navigation"]["allowed"], false);
}

TEST_F(ShellTest, ASecondLaunchHandsItsArgumentsToTheFirstAndExitsZero) {
  ASSERT_EQ(probe_.eval("settings", "window.__links = []; addEventListener('deep-link://new-url', (e) => __links.push(e.detail)); return true;"),
            json({{"ok", true}}));
  const std::string link = "kavel://auth?code=a&state=b";
  CommandResult second = run_command({KAVEL_SHELL_PROBE, link, "--flag"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.output.find("ready"), std::string::npos) << "the second launch built windows: " << second.output;

  json forwarded = probe_.wait_for([](const json& line) { return line.contains("second_instance"); });
  ASSERT_TRUE(forwarded.is_object());
  const json& args = forwarded["second_instance"]["args"];
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], link);
  EXPECT_EQ(args[2], "--flag");
  EXPECT_EQ(forwarded["second_instance"]["cwd"], std::filesystem::current_path().string());
  EXPECT_EQ(probe_.request({{"op", "links"}}), json({{"ok", {link}}}));
  EXPECT_EQ(probe_.eval_when("settings", "__links.length > 0", "__links"), json::array({json::array({link})}));

  // Only the first argument after the program path is looked at, and only with the scheme.
  for (const auto& other : std::vector<std::vector<std::string>>{{"https://example.com/"}, {"--x", "kavel://later"}}) {
    std::vector<std::string> argv{KAVEL_SHELL_PROBE};
    argv.insert(argv.end(), other.begin(), other.end());
    EXPECT_EQ(run_command(argv).status, 0);
  }
  int forwards = 0;
  probe_.wait_for([&](const json& line) { return line.contains("second_instance") && ++forwards == 3; });
  EXPECT_EQ(forwards, 3);
  EXPECT_EQ(probe_.request({{"op", "links"}}), json({{"ok", {link}}}));
}

TEST_F(ShellTest, ACloseRequestGoesToTheWindowsHandler) {
  ASSERT_EQ(probe_.request({{"op", "guard_close"}, {"window", "settings"}}), kOk);
  ASSERT_EQ(probe_.request({{"op", "show"}, {"window", "settings"}}), kOk);
  ASSERT_EQ(probe_.request({{"op", "close"}, {"window", "settings"}}), kOk);
  EXPECT_TRUE(wait_for_key("closing", "settings").is_object());
  EXPECT_FALSE(visible("settings"));
  // Kept, not destroyed: it can be shown again.
  EXPECT_EQ(probe_.request({{"op", "show"}, {"window", "settings"}}), kOk);
  EXPECT_TRUE(visible("settings"));
}

TEST_F(ShellTest, TheOverlayIsAFixedStripThatNeverTakesTheFocus) {
  ASSERT_EQ(probe_.request({{"op", "show_inactive"}, {"window", "overlay"}}), kOk);
  ASSERT_EQ(probe_.request({{"op", "position"}, {"window", "overlay"}, {"x", 410}, {"y", 900}}), kOk);
  CommandResult found = run_command({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "Kavel Overlay"});
  ASSERT_EQ(found.status, 0);
  const std::string id = found.output.substr(0, found.output.find('\n'));
  const std::string props = run_command({"/usr/bin/xprop", "-id", id}).output;
  EXPECT_NE(props.find("Client accepts input or input focus: False"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props;
  const std::string info = run_command({"/usr/bin/xwininfo", "-id", id}).output;
  EXPECT_NE(info.find("Width: 460"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 92"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left X:  410"), std::string::npos) << info;
  EXPECT_EQ(probe_.request({{"op", "monitor"}}), json({{"ok", {{"width", 1280}, {"height", 1024}, {"scale", 1.0}}}}));
}

TEST_F(ShellTest, AnExitRequestEndsTheLoopWithItsStatus) {
  probe_.process().write_line(json{{"op", "exit"}, {"status", 7}}.dump());
  EXPECT_EQ(probe_.process().wait_exit(), 7);
}

TEST_F(ShellTest, TrayMenuItemsReachTheirHandler) {
  ASSERT_EQ(probe_.request({{"op", "tray"}}), kOk);
  ASSERT_EQ(desktop_ctl({"tray-wait"}).status, 0) << "no tray icon registered with the watcher";
  CommandResult menu = desktop_ctl({"tray-menu"});
  ASSERT_EQ(menu.status, 0);
  std::vector<std::string> labels;
  std::istringstream lines(menu.output);
  for (std::string line; std::getline(lines, line);) labels.push_back(json::parse(line)["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"Open Kavel", "Pause Dictation", "Quit Kavel"}));
  EXPECT_EQ(desktop_ctl({"tray-click", "Pause Dictation"}).status, 0);
  EXPECT_TRUE(wait_for_key("tray", "pause_resume").is_object());
  EXPECT_EQ(desktop_ctl({"tray-click", "Quit Kavel"}).status, 0);
  EXPECT_TRUE(wait_for_key("tray", "quit").is_object());
}

TEST_F(ShellTest, SleepAndWakeFromTheLoginManagerReachTheWatcher) {
  ASSERT_EQ(probe_.request({{"op", "power"}}), json({{"ok", "watching"}}));
  EXPECT_EQ(desktop_ctl({"sleep"}).status, 0);
  EXPECT_TRUE(wait_for_key("power", "suspend").is_object());
  EXPECT_EQ(desktop_ctl({"resume"}).status, 0);
  EXPECT_TRUE(wait_for_key("power", "resume").is_object());
}

TEST_F(ShellTest, TheUrlSchemeIsRegisteredForTheUserAndItsLinksReachTheRunningInstance) {
  ASSERT_EQ(probe_.request({{"op", "scheme"}, {"name", "kavel"}}), kOk);
  const char* data_home = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data_home, nullptr);
  const std::string entry = read_file_text(std::filesystem::path(data_home) / "applications" / "kavel-url-kavel.desktop");
  EXPECT_NE(entry.find("Exec=\"" + std::string(KAVEL_SHELL_PROBE) + "\" %u"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/kavel;"), std::string::npos) << entry;
  CommandResult handler = run_command({"/usr/bin/gio", "mime", "x-scheme-handler/kavel"});
  EXPECT_NE(handler.output.find("Default application for “x-scheme-handler/kavel”: kavel-url-kavel.desktop"),
            std::string::npos)
      << handler.output;

  // Opening a link of the scheme starts the program, which hands the link to this instance.
  EXPECT_EQ(run_command({"/usr/bin/gio", "open", "kavel://auth?code=z&state=y"}).status, 0);
  json forwarded = probe_.wait_for([](const json& line) { return line.contains("second_instance"); });
  ASSERT_TRUE(forwarded.is_object());
  EXPECT_EQ(forwarded["second_instance"]["args"].back(), "kavel://auth?code=z&state=y");

  EXPECT_TRUE(probe_.request({{"op", "scheme"}, {"name", "1bad"}}).contains("err"));
}

TEST_F(ShellTest, TheOpenerRefusesEverythingButWebLinks) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "kavel://auth", "http://",
                          "mailto:someone@example.com"}) {
    EXPECT_EQ(probe_.request({{"op", "open"}, {"url", url}}),
              json({{"err", "Refusing to open a link that is not an http or https URL"}}))
        << url;
  }
}

TEST(ShellPowerTest, WatchingFailsWithoutASystemBus) {
  Probe probe({}, {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/kavel-bus"});
  ASSERT_TRUE(probe.ready());
  ASSERT_TRUE(probe.page_loaded("settings"));
  EXPECT_TRUE(probe.request({{"op", "power"}}).contains("err"));
  probe.process().write_line(json{{"op", "exit"}, {"status", 0}}.dump());
  EXPECT_EQ(probe.process().wait_exit(), 0);
}

}  // namespace
}  // namespace kavel::test
