// The GTK shell's application: one GtkApplication per user (a later launch hands its command line
// to the first and ends, its deep link becoming the current one), the main thread's queue, the
// set-up hook and the exit request.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/fault.h"
#include "core/unicode.h"
#include "platform/linux/shell_state.h"
#include "platform/shell.h"

namespace kavel::platform::linux_layer {
namespace {

std::atomic<Shell*> g_shell{nullptr};

// ---- main-loop queue ------------------------------------------------------------------------

gboolean run_posted(gpointer data) {
  guarded([&] { (*static_cast<MainTask*>(data))(); });
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<MainTask*>(data); }

// ---- set-up ---------------------------------------------------------------------------------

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

// ---- single instance and deep links ---------------------------------------------------------------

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

std::vector<std::string> command_line_arguments(GApplicationCommandLine* command_line) {
  int count = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &count);
  std::vector<std::string> args;
  // Arguments reach the program as UTF-8.
  for (int i = 0; i < count; ++i) args.push_back(to_valid_utf8(argv[i]));
  g_strfreev(argv);
  return args;
}

// The deep-link service's step for a forwarded launch: only the first argument after the program
// path counts, and only when it is a URL of a configured scheme.
void forward_deep_link(Shell& s, const std::vector<std::string>& args) {
  if (args.size() < 2 || s.config.deep_link_schemes.empty()) return;
  GUri* uri = g_uri_parse(args[1].c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return;
  std::string scheme = g_uri_get_scheme(uri);
  g_uri_unref(uri);
  bool configured = false;
  for (const auto& s_name : s.config.deep_link_schemes) configured = configured || s_name == scheme;
  if (!configured) return;
  {
    std::lock_guard lock(s.links_mutex);
    s.deep_links = {args[1]};
  }
  (void)emit_event("deep-link://new-url", nlohmann::json::array({args[1]}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer) {
  Shell& s = *shell();
  if (!g_application_command_line_get_is_remote(command_line)) {
    if (s.windows_built.load()) return 0;
    g_application_hold(app);  // hidden windows alone must not end the application
    s.running.store(true);
    build_windows(s);
    guarded([&] { run_setup(s.handlers.setup); });
    load_pages(s);
    return 0;
  }
  auto args = command_line_arguments(command_line);
  const gchar* cwd = g_application_command_line_get_cwd(command_line);
  guarded([&] { forward_deep_link(s, args); });
  if (s.handlers.second_instance) {
    guarded([&] { s.handlers.second_instance(args, cwd != nullptr ? cwd : ""); });
  }
  return 0;
}

GtkApplication* make_application(const std::string& app_id, GApplicationFlags flags) {
  GtkApplication* app = gtk_application_new(app_id.c_str(), flags);
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), nullptr);
  return app;
}

}  // namespace

Shell* shell() { return g_shell.load(std::memory_order_acquire); }

bool shell_running() {
  Shell* s = shell();
  return s != nullptr && s->running.load();
}

bool on_main_thread() {
  Shell* s = shell();
  return s != nullptr && s->main_thread == std::this_thread::get_id();
}

std::expected<void, MainTask> post_to_main(MainTask task, MainPriority priority) {
  if (!shell_running()) return std::unexpected(std::move(task));
  const int level = priority == MainPriority::Idle ? G_PRIORITY_DEFAULT_IDLE : G_PRIORITY_DEFAULT;
  g_idle_add_full(level, run_posted, new MainTask(std::move(task)), free_posted);
  return {};
}

std::vector<std::string> current_deep_links() {
  Shell* s = shell();
  if (s == nullptr) return {};
  std::lock_guard lock(s->links_mutex);
  return s->deep_links;
}

}  // namespace kavel::platform::linux_layer

namespace kavel::platform {

using namespace linux_layer;

std::expected<int, std::string> run_shell(const ShellConfig& config, ShellHandlers handlers) {
  if (shell() != nullptr) return std::unexpected("the shell runs already");
  // The session bus connection (the bulk of the single-instance registration) is made on GDBus's
  // own thread while GTK opens the display; the registration below then finds it made, or waits
  // for the rest of it. GApplication has no asynchronous registration of its own, and whether
  // another instance runs must be known before any window is built.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, nullptr, nullptr);
  // The key, clipboard and foreground layers speak X11 on connections of their own; in a Wayland
  // session the windows must go to the same (XWayland) server, or the overlay cannot be placed
  // and the two halves disagree on what has the focus.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::unexpected(fmt::format("cannot open display: {}", display != nullptr ? display : ""));
  }
  auto* s = new Shell;  // lives for the rest of the process
  s->config = config;
  s->handlers = std::move(handlers);
  s->main_thread = std::this_thread::get_id();
  g_shell.store(s, std::memory_order_release);

  s->app = make_application(config.identifier, G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(s->app), nullptr, &error)) {
    // Without a session bus there is no way to find a running instance: run on our own.
    log_warn(kShellTarget, "Single-instance registration failed; running as an independent instance",
             {{"error", error != nullptr ? error->message : "unknown"}});
    g_clear_error(&error);
    g_object_unref(s->app);
    s->app = make_application(config.identifier,
                              static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE));
  }
  const bool remote = g_application_get_is_registered(G_APPLICATION(s->app)) &&
                      g_application_get_is_remote(G_APPLICATION(s->app));
  std::vector<std::string> args = process_arguments();
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(s->app), static_cast<int>(args.size()), argv.data());
  s->running.store(false);
  return remote ? status : s->exit_status.load();
}

void exit_app(int code) {
  Shell* s = shell();
  if (s != nullptr) s->exit_status.store(code);
  // With no loop to end, the process ends at once.
  if (s == nullptr || !post_to_main([s] { g_application_quit(G_APPLICATION(s->app)); })) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
}

namespace {

void post_or_warn(MainTask task, MainPriority priority) {
  if (!post_to_main(std::move(task), priority)) {
    log_warn(kShellTarget, "A task for the main thread was dropped: the event loop is not running");
  }
}

}  // namespace

void post_to_main_thread(std::move_only_function<void()> task) { post_or_warn(std::move(task), MainPriority::Normal); }

void post_to_main_thread_when_idle(std::move_only_function<void()> task) {
  post_or_warn(std::move(task), MainPriority::Idle);
}

void post_to_main_thread_after_first_page(std::move_only_function<void()> task) {
  post_or_warn([task = std::move(task)]() mutable { post_after_first_page(*shell(), std::move(task)); },
               MainPriority::Normal);
}

}  // namespace kavel::platform
