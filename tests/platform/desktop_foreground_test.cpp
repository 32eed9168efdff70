// The foreground queries against a real X server. There is no window manager in the test
// session, so the test plays its part: it sets the EWMH properties on the root window (which
// then stands for the active window) with xprop.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foreground.h"
#include "support/process.h"

extern char** environ;

namespace {

using kavel::test::command_output;

std::string root_window_id() {
  const std::string info = command_output("xwininfo -root");
  const auto at = info.find("Window id: ");
  return at == std::string::npos ? "" : info.substr(at + 11, info.find(' ', at + 11) - at - 11);
}

class ForegroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    // An X server without other clients resets when the last one leaves, dropping the root
    // properties; a spying xprop keeps one connection open while the test runs.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    char* argv[] = {const_cast<char*>("xprop"), const_cast<char*>("-root"), const_cast<char*>("-spy"),
                    const_cast<char*>("_NET_ACTIVE_WINDOW"), nullptr};
    ASSERT_EQ(posix_spawnp(&holder_, "xprop", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    holder_output_ = ::fdopen(pipe_fds[0], "r");
    char line[256];
    ASSERT_NE(std::fgets(line, sizeof line, holder_output_), nullptr);  // connected
    root_ = root_window_id();
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    xprop("-remove _NET_ACTIVE_WINDOW");
    xprop("-remove _NET_WM_PID");
    xprop("-remove _NET_WM_NAME");
    xprop("-remove WM_NAME");
    if (holder_ > 0) {
      ::kill(holder_, SIGTERM);
      ::waitpid(holder_, nullptr, 0);
    }
    if (holder_output_) std::fclose(holder_output_);
  }

  static void xprop(const std::string& arguments) { command_output("xprop -root " + arguments + " 2>&1"); }
  void make_root_active() { xprop("-f _NET_ACTIVE_WINDOW 32c -set _NET_ACTIVE_WINDOW " + root_); }

  pid_t holder_ = 0;
  FILE* holder_output_ = nullptr;
  std::string root_;
};

TEST_F(ForegroundTest, ReportsTheProcessImageAndTitleOfTheActiveWindow) {
  make_root_active();
  xprop("-f _NET_WM_PID 32c -set _NET_WM_PID " + std::to_string(::getpid()));
  xprop("-f _NET_WM_NAME 8u -set _NET_WM_NAME '  R\xC3\xA9" "daction \xE2\x80\x94 notes  '");

  auto process = kavel::platform::foreground_process();
  ASSERT_TRUE(process);
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(process->path, exe.string());
  EXPECT_EQ(process->file_name, "platform_desktop_tests");
  EXPECT_EQ(kavel::platform::foreground_window_title(), "  R\xC3\xA9" "daction \xE2\x80\x94 notes  ");
}

TEST_F(ForegroundTest, FallsBackToTheLegacyLatin1TitleConvertedToUtf8) {
  make_root_active();
  xprop("-f WM_NAME 8s -set WM_NAME 'Caf\xE9'");
  EXPECT_EQ(kavel::platform::foreground_window_title(), "Caf\xC3\xA9");
}

TEST_F(ForegroundTest, FindsNothingWithoutActiveWindowPidOrTitle) {
  EXPECT_EQ(kavel::platform::foreground_process(), std::nullopt);
  EXPECT_EQ(kavel::platform::foreground_window_title(), std::nullopt);
  make_root_active();
  EXPECT_EQ(kavel::platform::foreground_process(), std::nullopt);
  EXPECT_EQ(kavel::platform::foreground_window_title(), std::nullopt);
}

TEST_F(ForegroundTest, AnActiveWindowThatNoLongerExistsFindsNothingAndDoesNotEndTheProcess) {
  xprop("-f _NET_ACTIVE_WINDOW 32c -set _NET_ACTIVE_WINDOW 0x3fffff0");
  EXPECT_EQ(kavel::platform::foreground_process(), std::nullopt);
  EXPECT_EQ(kavel::platform::foreground_window_title(), std::nullopt);
}

}  // namespace
