#pragma once
// The GTK shell's own state, shared by its parts: the application and deep links
// (shell_app.cpp), the windows (shell_windows.cpp) and the page bridge (page_bridge.cpp).
// Everything that touches GTK or WebKit runs on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/threads.h"
#include "platform/linux/gtk_shell.h"
#include "platform/shell_app.h"

namespace kavel::platform::linux_layer {

inline constexpr std::string_view kShellTarget = "kavel_platform::shell";

// A rounded rectangle in the window, in the page's pixels: what a transparent page shows of itself.
struct PageOutline {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double radius = 0;
};

struct Window {
  WindowConfig config;
  GtkWidget* widget = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
  std::function<bool()> close_handler;
  // The last mouse press on the page: a drag of the frameless window starts from it.
  bool has_press = false;
  guint press_button = 0;
  gdouble press_x_root = 0;
  gdouble press_y_root = 0;
  guint32 press_time = 0;
  // The part of a transparent window its page paints (the overlay's pill), as the page last
  // reported it; none before the first report.
  std::optional<PageOutline> outline;
};

struct Shell {
  ShellConfig config;
  ShellHandlers handlers;
  GtkApplication* app = nullptr;
  std::thread::id main_thread;
  std::atomic<bool> running{false};
  std::atomic<bool> windows_built{false};
  std::atomic<int> exit_status{0};
  std::vector<std::unique_ptr<Window>> windows;  // fixed once windows_built is set
  GdkPixbuf* icon = nullptr;
  std::optional<std::string> icon_png;
  // Start-up work waiting for the first window's page (main thread only).
  std::vector<MainTask> after_first_page;
  bool first_page_done = false;
  std::mutex links_mutex;
  std::vector<std::string> deep_links;
};

// The one shell of the process (null before run_shell); lives until the process ends.
Shell* shell();

// Runs `fn`, reporting an escaping exception to the crash hook instead of letting it cross into C.
template <class F>
void guarded(F&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    report_current_exception();
  }
}

// ---- windows (shell_windows.cpp) ----

// The live window of `label`; null when there is none or it was destroyed.
Window* find_window(std::string_view label);
std::string missing_window(std::string_view label);
// Loads the default icon and builds every configured window, hidden, with no page yet. Main thread.
void build_windows(Shell& s);
// Starts loading the pages: the first window's once it has drawn itself (when it is shown); the
// others, and the work posted for after the first page, once that page has loaded and, when its
// window shows, has been drawn. Main thread.
void load_pages(Shell& s);
// Posts `task` at idle priority once the first page has loaded, at once when it already has. Main
// thread.
void post_after_first_page(Shell& s, MainTask task);
// Without a compositing manager a transparent window's clear pixels show black on the screen, so
// the window is cut to the outline its page reported; with one it is left whole (its shadow and
// soft edges then show). Main thread; called again whenever compositing starts or stops.
void shape_to_outline(Window& window);

// ---- the page bridge (page_bridge.cpp) ----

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

// A web view for `window` showing nothing yet: the page bridge, the navigation policy, file drops
// and the press that starts a window drag. Main thread.
WebKitWebView* make_web_view(Window& window);
// Loads the window's page from the application's origin.
void load_page(Window& window);

}  // namespace kavel::platform::linux_layer
