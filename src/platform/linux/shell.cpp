// The shell services of platform/shell.h and platform/shell_app.h on the GTK shell of this layer.
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "core/fault.h"
#include "core/log.h"
#include "core/threads.h"
#include "platform/linux/gtk_shell.h"
#include "platform/shell.h"
#include "platform/shell_app.h"

namespace kavel::platform {
namespace {

namespace gtk = linux_layer;

gtk::WindowSpec window_spec(const WindowConfig& config) {
  gtk::WindowSpec spec;
  spec.label = config.label;
  spec.page = config.url;
  spec.title = config.title;
  spec.width = static_cast<int>(config.width);
  spec.height = static_cast<int>(config.height);
  spec.min_width = static_cast<int>(config.min_width.value_or(0));
  spec.min_height = static_cast<int>(config.min_height.value_or(0));
  spec.resizable = config.resizable;
  spec.centered = config.center;
  spec.takes_focus = config.focus;
  spec.transparent = config.transparent;
  spec.decorated = config.decorations;
  spec.always_on_top = config.always_on_top;
  spec.skip_taskbar = config.skip_taskbar;
  return spec;
}

// The process's own command line, program path first: the single-instance service hands it to
// a running instance.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// A call from a page as the dispatcher takes it. The reply goes back as JSON text; an error
// value that is a JSON string rejects the page's call with that text.
bool hand_to_dispatcher(const std::function<bool(Invocation&)>& invoke, gtk::PageCall& call) {
  nlohmann::json args = nlohmann::json::parse(call.args_json, nullptr, false);
  if (args.is_discarded()) args = nullptr;
  Invocation invocation{call.command, IpcPayload{std::move(args)}, [reply = call.reply](IpcReply result) {
                          if (result) {
                            reply(result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
                          } else if (result.error().is_string()) {
                            reply(std::unexpected(result.error().get<std::string>()));
                          } else {
                            reply(std::unexpected(result.error().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
                          }
                        }};
  return invoke && invoke(invocation);
}

// A failing set-up hook is fatal: reported through the crash hook, then the process ends.
void run_setup(const std::function<std::expected<void, std::string>()>& setup) {
  if (!setup) return;
  auto done = setup();
  if (done) return;
  try {
    throw_fault("Failed to setup app: " + done.error());
  } catch (...) {
    report_current_exception();
  }
  std::fflush(nullptr);
  std::_Exit(101);
}

}  // namespace

std::expected<int, std::string> run_shell(const ShellConfig& config, ShellHandlers handlers) {
  gtk::ShellSpec spec;
  spec.app_id = config.identifier;
  for (const auto& window : config.windows) spec.windows.push_back(window_spec(window));
  spec.content_security_policy = config.content_security_policy;
  spec.deep_link_schemes = config.deep_link_schemes;
  spec.assets = [asset = config.asset](std::string_view path) -> std::optional<gtk::WebAsset> {
    if (!asset) return std::nullopt;
    auto found = asset(path);
    if (!found) return std::nullopt;
    return gtk::WebAsset{found->content_type, std::move(found->body)};
  };
  spec.on_call = [invoke = handlers.invoke](gtk::PageCall& call) { return hand_to_dispatcher(invoke, call); };
  spec.on_ready = [setup = handlers.setup] { run_setup(setup); };
  spec.on_second_instance = handlers.second_instance;

  std::vector<std::string> args = process_arguments();
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return gtk::run_shell(std::move(spec), static_cast<int>(args.size()), argv.data());
}

void exit_app(int code) { gtk::request_exit(code); }

std::expected<void, std::string> emit_event(std::string_view name, std::string_view payload_json) {
  return gtk::emit_event(name, payload_json);
}

bool window_exists(std::string_view label) { return gtk::window_exists(label); }
std::expected<void, std::string> show_window(std::string_view label) { return gtk::show_window(label); }
std::expected<void, std::string> show_window_inactive(std::string_view label) { return gtk::show_window_inactive(label); }
std::expected<void, std::string> hide_window(std::string_view label) { return gtk::hide_window(label); }
std::expected<void, std::string> focus_window(std::string_view label) { return gtk::focus_window(label); }
std::expected<bool, std::string> is_window_visible(std::string_view label) { return gtk::is_window_visible(label); }

std::expected<void, std::string> set_window_decorations(std::string_view label, bool on) {
  return gtk::set_window_decorations(label, on);
}
std::expected<void, std::string> set_window_shadow(std::string_view label, bool on) {
  return gtk::set_window_shadow(label, on);
}
std::expected<void, std::string> set_window_default_icon(std::string_view label) {
  return gtk::set_window_icon_default(label);
}
bool has_default_window_icon() { return gtk::default_icon_png().has_value(); }
std::expected<void, std::string> set_window_size(std::string_view label, int width, int height) {
  return gtk::set_window_size(label, width, height);
}
std::expected<void, std::string> set_window_position(std::string_view label, int x, int y) {
  return gtk::set_window_position(label, x, y);
}
void set_close_request_handler(std::string_view label, std::function<bool()> handler) {
  gtk::set_close_handler(label, std::move(handler));
}

std::optional<Monitor> primary_monitor() {
  auto monitor = gtk::primary_monitor();
  if (!monitor) return std::nullopt;
  return Monitor{monitor->width, monitor->height, monitor->scale};
}

void post_to_main_thread(std::move_only_function<void()> task) {
  if (!gtk::post_to_main(std::move(task))) {
    log_warn("kavel_platform::shell", "A task for the main thread was dropped: the event loop is not running");
  }
}

std::expected<void, std::string> spawn_async(std::move_only_function<void()> task) {
  gtk::spawn_async(std::move(task));
  return {};
}

}  // namespace kavel::platform
