#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "support/env_guard.h"
#include "platform/linux/desktop_entry.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("kavel-autostart-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    env_.set("XDG_CONFIG_HOME", root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path entry_file() const { return root_ / "autostart" / "kavel.desktop"; }

  std::vector<std::string> entry_lines() const {
    std::ifstream in(entry_file());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  EnvGuard env_;
  fs::path root_;
};

TEST_F(AutostartTest, EnableWritesAnEntryThatStartsThisExecutableWithTheAutostartFlag) {
  EXPECT_FALSE(kavel::platform::is_launch_at_login_enabled().value());
  ASSERT_TRUE(kavel::platform::enable_launch_at_login());
  EXPECT_TRUE(kavel::platform::is_launch_at_login_enabled().value());

  const auto exe = kavel::platform::executable_path().value().string();
  EXPECT_EQ(entry_lines(), (std::vector<std::string>{"[Desktop Entry]", "Type=Application", "Name=Kavel",
                                                     "Exec=\"" + exe + "\" --autostart"}));
}

TEST_F(AutostartTest, EnablingTwiceReplacesTheEntryWholeAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(kavel::platform::enable_launch_at_login());
  std::ofstream(entry_file()) << "[Desktop Entry]\nExec=/old/path\n";
  ASSERT_TRUE(kavel::platform::enable_launch_at_login());
  EXPECT_EQ(entry_lines().size(), 4u);
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(root_ / "autostart")) files.push_back(item.path());
  EXPECT_EQ(files, std::vector<fs::path>{entry_file()});
}

TEST_F(AutostartTest, DisableRemovesTheEntryAndSucceedsWhenThereIsNone) {
  ASSERT_TRUE(kavel::platform::enable_launch_at_login());
  ASSERT_TRUE(kavel::platform::disable_launch_at_login());
  EXPECT_FALSE(fs::exists(entry_file()));
  EXPECT_FALSE(kavel::platform::is_launch_at_login_enabled().value());
  EXPECT_TRUE(kavel::platform::disable_launch_at_login());
}

TEST_F(AutostartTest, AnUnwritableFolderIsReportedAsAnError) {
  std::ofstream(root_ / "autostart") << "a file where the folder should be";
  auto enabled = kavel::platform::enable_launch_at_login();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().find((root_ / "autostart").string()), std::string::npos) << enabled.error();
}

TEST(DesktopExecArgument, QuotesTheArgumentSoThatNothingInItIsInterpreted) {
  struct Case {
    std::string argument, quoted;
  };
  const Case cases[] = {
      {"/opt/kavel/kavel", R"("/opt/kavel/kavel")"},
      {"/home/a b/kavel", R"("/home/a b/kavel")"},
      {R"(/x/"q"/k)", R"("/x/\"q\"/k")"},
      {"/x/$HOME/`id`/k", R"("/x/\$HOME/\`id\`/k")"},
      {R"(/x\y)", R"("/x\\y")"},
      {"/x/100%u", R"("/x/100%%u")"},
      {"/x/it's;&|<>*?#()~", R"("/x/it's;&|<>*?#()~")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kavel::platform::linux_layer::desktop_exec_argument(c.argument), c.quoted);
  }
}

}  // namespace
