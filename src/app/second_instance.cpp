#include "app/internal/second_instance.h"

#include <fmt/format.h>

#include "auth/auth.h"
#include "core/debug_text.h"
#include "core/log.h"
#include "app/internal/setup.h"
#include "platform/shell.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib";
constexpr std::string_view kSettingsWindow = "settings";

bool is_deep_link(std::string_view arg) { return arg.starts_with("kavel://"); }

}  // namespace

std::string arguments_for_log(std::span<const std::string> args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (is_deep_link(arg)) arg = arg.substr(0, arg.find('?'));
    if (i > 0) out += ", ";
    out += debug_quoted(arg);
  }
  return out + "]";
}

void on_second_instance(std::vector<std::string> args, std::string) {
  log_info(kLogTarget, fmt::format("Second instance launched with args: {}", arguments_for_log(args)));
  for (auto& link : deep_link_arguments(args)) {
    if (auto started = platform::spawn_async([link] { second_instance_deep_link_task(link); }); !started) {
      log_error(kLogTarget, fmt::format("Failed to handle deep link from second instance: {}", started.error()));
    }
  }
  if (!platform::window_exists(kSettingsWindow)) return;
  (void)platform::show_window(kSettingsWindow);
  (void)platform::focus_window(kSettingsWindow);
}

void second_instance_deep_link_task(std::string link) {
  if (auto handled = handle_auth_deep_link(link); !handled) {
    log_error(kLogTarget, fmt::format("Failed to handle deep link from second instance: {}", handled.error()));
  }
}

}  // namespace kavel
