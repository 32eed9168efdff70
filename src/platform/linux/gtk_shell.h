#pragma once
// The desktop shell of the Linux layer on GTK 3 and WebKitGTK: one GtkApplication per user (a
// later launch hands its command line to the first and ends), labelled windows each holding a
// web view, the embedded front end served under the app:// origin with a content-security
// policy, calls from pages answered with JSON, events to every page, a main-thread queue, an
// async pool and the exit request. No GTK or WebKit type appears in this header; everything here
// may be called from any thread unless it says otherwise.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::platform::linux_layer {

struct WebAsset {
  std::string content_type;
  std::string bytes;
};

// Looks a front-end file up by its absolute path inside the site ("/index.html").
using AssetLookup = std::function<std::optional<WebAsset>(std::string_view path)>;

struct WindowSpec {
  std::string label;
  std::string page;  // relative to the site root, query included: "index.html?window=settings"
  std::string title;
  int width = 800;   // logical pixels
  int height = 600;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  bool resizable = true;
  bool centered = false;
  bool takes_focus = true;  // false: never takes the keyboard focus, also when shown
  bool transparent = false;
  bool decorated = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

// The outcome of one call from a page: JSON text on success, an error text otherwise.
using CallResult = std::expected<std::string, std::string>;

// Answers one call from a page. Copies share one answer: the first call of any copy is delivered,
// later ones are dropped. May be called from any thread.
class CallReply {
 public:
  struct State;
  explicit CallReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void operator()(CallResult result) const;

 private:
  std::shared_ptr<State> state_;
};

struct PageCall {
  std::string window;     // label of the window whose page called
  std::string command;
  std::string args_json;  // the argument value as JSON text; "null" when the page gave none
  CallReply reply;
};

struct ShellSpec {
  std::string app_id;  // reverse-DNS identifier; also the single-instance name
  std::vector<WindowSpec> windows;
  std::string content_security_policy;
  AssetLookup assets;
  std::string icon_path = "/icon.png";  // the default window icon, looked up through `assets`
  std::vector<std::string> deep_link_schemes;
  // A call the shell does not answer itself. Returns false when the command is unknown; the
  // shell then rejects the call with "Command {name} not found". Runs on the main thread.
  std::function<bool(PageCall&)> on_call;
  // Runs once on the main thread when the loop is ready and every window exists, hidden.
  std::function<void()> on_ready;
  // A later launch of the program: its arguments (program path first) and working directory.
  // Runs on the main thread, after the deep-link step.
  std::function<void(std::vector<std::string> args, std::string cwd)> on_second_instance;
};

// Runs the application on the calling thread, which becomes the main thread, until an exit is
// requested. Returns the exit status: the requested one, or for a launch that handed its command
// line to a running instance, the status that instance answered (0). Fails when no display can
// be opened.
std::expected<int, std::string> run_shell(ShellSpec spec, int argc, char** argv);

// Whether run_shell is running its loop.
bool shell_running();
bool on_main_thread();

// Queues `fn` on the main loop; it runs after the current event. False when no loop runs.
bool post_to_main(std::move_only_function<void()> fn);

// Runs `fn` on the async pool (named worker threads, started on first use).
void spawn_async(std::move_only_function<void()> fn);

// Ends the loop; run_shell then returns `status`. When no loop runs the process ends at once.
void request_exit(int status);

// ---- windows, by label ----
// Operations called off the main thread are queued on the main loop and report success; queries
// wait for the main loop's answer.
bool window_exists(std::string_view label);
std::expected<void, std::string> show_window(std::string_view label);
// Shows the window above the others without moving the keyboard focus to it.
std::expected<void, std::string> show_window_inactive(std::string_view label);
std::expected<void, std::string> hide_window(std::string_view label);
std::expected<void, std::string> focus_window(std::string_view label);
std::expected<void, std::string> minimize_window(std::string_view label);
std::expected<bool, std::string> is_window_visible(std::string_view label);
std::expected<void, std::string> set_window_decorations(std::string_view label, bool on);
std::expected<void, std::string> set_window_shadow(std::string_view label, bool on);
std::expected<void, std::string> set_window_icon_default(std::string_view label);
// Sizes and positions in physical pixels, positions relative to the primary monitor's corner.
std::expected<void, std::string> set_window_size(std::string_view label, int width, int height);
std::expected<void, std::string> set_window_position(std::string_view label, int x, int y);
// Asks the window to close, as its close button would; the close handler decides.
std::expected<void, std::string> close_window(std::string_view label);

// Called on the main thread when the window is asked to close; returning true keeps it open.
void set_close_handler(std::string_view label, std::function<bool()> handler);

struct MonitorInfo {
  int width = 0;  // physical pixels
  int height = 0;
  double scale = 1.0;
};
std::optional<MonitorInfo> primary_monitor();

// The default window icon as PNG bytes; nullopt when the site has none.
std::optional<std::string> default_icon_png();

// ---- events and deep links ----
// Sends the event to every page as a DOM CustomEvent named `name` with the parsed payload as its
// detail. Fails for a name outside letters, digits, '-', '/', ':', '_' or a payload that is not
// JSON; delivery to pages happens on the main loop.
std::expected<void, std::string> emit_event(std::string_view name, std::string_view payload_json);

// The deep-link service's current link(s), replaced by a forwarded launch.
std::vector<std::string> current_deep_links();

// Runs `body` as the body of an async function in the page of `label` and hands the awaited
// result (JSON text) or the error to `done` on the main thread. For the desktop tests.
void evaluate_in_page(std::string_view label, std::string body,
                      std::function<void(std::expected<std::string, std::string>)> done);

}  // namespace kavel::platform::linux_layer
