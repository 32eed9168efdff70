#include "app/app.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio/audio.h"
#include "auth/auth.h"
#include "core/log.h"
#include "crash/crash.h"
#include "dictation/dictation.h"
#include "hotkey/hotkey.h"
#include "app/internal/commands.h"
#include "app/internal/config.h"
#include "app/internal/env_file.h"
#include "app/internal/second_instance.h"
#include "app/internal/setup.h"
#include "app/internal/setup_gate.h"
#include "platform/shell_app.h"
#include "profiles/profiles.h"
#include "transcribe/transcribe.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib";

std::optional<std::filesystem::path> prepare_log_folders() {
  std::error_code ignored;
  std::filesystem::create_directories(log_directory(), ignored);
  auto second = second_crash_folder_from_env();
  if (second) std::filesystem::create_directories(*second, ignored);
  return second;  // remembered even when it could not be created
}

// The shared states the commands look up (capture, sign-in). The calls of lower modules up to
// higher ones are wired by set-up (setup.cpp).
void register_shared_states() {
  register_audio_state();
  register_auth_state();
}

}  // namespace

int run(std::span<const std::string> args) {
  load_env_file();
  install_crash_hook(prepare_log_folders());
  init_console_logging();
  install_engine_log_routing();
  log_info(kLogTarget, "Starting Kavel Desktop Application (On-Device Windows Dictation)");

  register_shared_states();
  platform::ShellHandlers handlers;
  handlers.invoke = [](platform::Invocation& call) { return dispatch_invoke(call); };
  handlers.setup = [arguments = std::vector<std::string>(args.begin(), args.end())] {
    return setup_app(arguments, RestOfSetup::WhenIdle);
  };
  // A second start waits, like a command, until the set-up hook has finished.
  handlers.second_instance = [](std::vector<std::string> launch_args, std::string cwd) {
    run_when_set_up([launch_args = std::move(launch_args), cwd = std::move(cwd)]() mutable {
      on_second_instance(std::move(launch_args), std::move(cwd));
    });
  };
  const platform::ShellConfig config = app_config();

  const auto ended = platform::run_shell(config, std::move(handlers));
  if (!ended) {
    // A failure to build the application must not look like a clean exit.
    log_error(kLogTarget, fmt::format("Error while running Kavel application: {}", ended.error()));
    return 1;
  }
  return *ended;
}

void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace kavel
