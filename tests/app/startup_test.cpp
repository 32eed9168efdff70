#include "app/app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "mcp/mcp.h"
#include "platform/fake/control.h"
#include "platform/shell.h"
#include "support/files.h"

namespace {

namespace fake = kavel::platform::fake;
namespace fs = std::filesystem;

// Start-up runs in a child process: it installs process-wide hooks.
class Startup : public testing::Test {
 protected:
  void prepare_child() {
    fake::reset_all();
    fake::set_appdata_dir(dir_);
    // A server already registered (on a port the system picks) keeps the set-up off the default port.
    (void)kavel::start_mcp_server(0);
  }

  [[noreturn]] void run_in_child() {
    auto console = kavel::console_log_config_from_env();
    console.out = stderr;
    console.color = false;
    kavel::replace_console_logging(console);
    kavel::end_process(kavel::run(std::vector<std::string>{"kavel"}));
  }

  kavel::test::TempDir temp_{"kavel-startup"};
  const fs::path dir_ = temp_.path();
};

TEST_F(Startup, AFailureToBuildTheApplicationEndsWithAnErrorStatus) {
  const auto fail_to_build = [this] {
    prepare_child();
    fake::set_build_failure("no display to open windows on");
    run_in_child();
  };
  EXPECT_EXIT(fail_to_build(), testing::ExitedWithCode(1),
              "Starting Kavel Desktop Application[^\n]*\n.*ERROR kavel_lib: Error while running Kavel application: no "
              "display to open windows on");
  EXPECT_TRUE(fs::is_directory(dir_ / "Kavel" / "logs"));
  EXPECT_TRUE(fs::is_directory(dir_ / "com.kavel.app" / "logs"));
}

TEST_F(Startup, TheApplicationGetsItsConfigurationAndEndsWithTheCodeAskedFor) {
  const auto start_and_quit = [this] {
    prepare_child();
    kavel::platform::post_to_main_thread([] {
      const auto config = fake::last_shell_config();
      const bool shaped = config && config->identifier == "com.kavel.app" && config->windows.size() == 2 &&
                          config->windows[0].label == "settings" && config->windows[1].label == "overlay" &&
                          config->asset("/index.html").has_value();
      kavel::platform::exit_app(shaped ? 7 : 3);
    });
    run_in_child();
  };
  EXPECT_EXIT(start_and_quit(), testing::ExitedWithCode(7), "Configuring application windows");
}

}  // namespace
