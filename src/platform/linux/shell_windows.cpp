// The GTK shell's windows: each configured window built hidden around its web view, and the
// window services of platform/shell.h by label. Calls off the main thread are queued on the main
// loop and report success; queries wait for the main loop's answer.
#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

#include <fmt/format.h>

#include "platform/dialogs.h"
#include "platform/linux/gtk_files.h"
#include "platform/linux/shell_state.h"
#include "platform/shell.h"

namespace kavel::platform::linux_layer {

// The site file of the default window icon.
constexpr std::string_view kIconPath = "/icon.png";

Window* find_window(std::string_view label) {
  Shell* s = shell();
  if (s == nullptr || !s->windows_built.load(std::memory_order_acquire)) return nullptr;
  for (auto& window : s->windows) {
    if (window->config.label == label) return window->widget != nullptr ? window.get() : nullptr;
  }
  return nullptr;
}

std::string missing_window(std::string_view label) { return fmt::format("window not found: {}", label); }

namespace {

const std::string kLoopNotRunning = "the event loop is not running";

// Runs `op` on the window now when on the main thread, else queues it and reports success.
template <class Op>
std::expected<void, std::string> window_op(std::string_view label, Op op) {
  Window* window = find_window(label);
  if (window == nullptr) return std::unexpected(missing_window(label));
  if (on_main_thread()) return op(*window);
  std::string name(label);
  if (!post_to_main([name, op] {
        if (Window* w = find_window(name)) (void)op(*w);
      })) {
    return std::unexpected(kLoopNotRunning);
  }
  return {};
}

// Runs `query` on the main thread and waits for its answer.
template <class T, class Query>
std::expected<T, std::string> main_query(Query query) {
  if (on_main_thread()) return query();
  auto promise = std::make_shared<std::promise<std::expected<T, std::string>>>();
  auto answer = promise->get_future();
  if (!post_to_main([promise, query] { promise->set_value(query()); })) return std::unexpected(kLoopNotRunning);
  return answer.get();
}

double window_scale(const Window& window) { return gtk_widget_get_scale_factor(window.widget); }

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  bool keep_open = false;
  if (window->close_handler) guarded([&] { keep_open = window->close_handler(); });
  return keep_open ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->widget = nullptr;
  window->view = nullptr;
}

void set_geometry(GtkWindow* widget, const WindowConfig& config) {
  gtk_window_set_default_size(widget, static_cast<int>(config.width), static_cast<int>(config.height));
  const int min_width = static_cast<int>(config.min_width.value_or(0));
  const int min_height = static_cast<int>(config.min_height.value_or(0));
  if (min_width > 0 || min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = min_width;
    hints.min_height = min_height;
    gtk_window_set_geometry_hints(widget, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(widget, config.resizable);
  if (config.center) gtk_window_set_position(widget, GTK_WIN_POS_CENTER);
}

// The outline as a region of whole pixels: the rounded rectangle is drawn on a one-bit mask
// (a pixel is in when the shape covers most of it) and the mask's set pixels become the region.
cairo_region_t* outline_region(const PageOutline& outline) {
  const double right = outline.x + outline.width;
  const double bottom = outline.y + outline.height;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, static_cast<int>(std::ceil(right)) + 1,
                                                     static_cast<int>(std::ceil(bottom)) + 1);
  cairo_t* cr = cairo_create(mask);
  const double r = std::clamp(outline.radius, 0.0, std::min(outline.width, outline.height) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - r, outline.y + r, r, -G_PI / 2, 0);
  cairo_arc(cr, right - r, bottom - r, r, 0, G_PI / 2);
  cairo_arc(cr, outline.x + r, bottom - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, outline.x + r, outline.y + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  cairo_surface_destroy(mask);
  return region;
}

void on_composited_changed(GdkScreen*, gpointer data) {
  guarded([&] { shape_to_outline(*static_cast<Window*>(data)); });
}

void make_transparent(Window& window) {
  GdkScreen* screen = gtk_widget_get_screen(window.widget);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window.widget, visual);
  gtk_widget_set_app_paintable(window.widget, TRUE);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(window.view, &clear);
  // Windows live as long as the process, so the handler's data never dangles.
  g_signal_connect(screen, "composited-changed", G_CALLBACK(on_composited_changed), &window);
}

void attach_view(Window& window) {
  if (window.widget == nullptr || window.view == nullptr || gtk_widget_get_parent(GTK_WIDGET(window.view)) != nullptr) {
    return;
  }
  gtk_container_add(GTK_CONTAINER(window.widget), GTK_WIDGET(window.view));
  gtk_widget_show(GTK_WIDGET(window.view));  // the window itself keeps its own visibility
}

void build_window(Shell& s, Window& window) {
  const WindowConfig& config = window.config;
  GtkWindow* widget = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  window.widget = GTK_WIDGET(widget);
  gtk_window_set_title(widget, config.title.c_str());
  set_geometry(widget, config);
  gtk_window_set_decorated(widget, config.decorations);
  gtk_window_set_keep_above(widget, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(widget, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(widget, config.skip_taskbar);
  if (!config.focus) {
    gtk_window_set_accept_focus(widget, FALSE);
    gtk_window_set_focus_on_map(widget, FALSE);
  }
  if (s.icon != nullptr) gtk_window_set_icon(widget, s.icon);

  window.view = make_web_view(window);
  if (!config.resizable) {
    gtk_widget_set_size_request(GTK_WIDGET(window.view), static_cast<int>(config.width), static_cast<int>(config.height));
  }
  if (config.transparent) make_transparent(window);
  // The first window's view goes in only once the window has drawn itself (see load_pages).
  if (!s.windows.empty()) attach_view(window);
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete_event), &window);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &window);
  gtk_application_add_window(s.app, widget);
}

// The first window (settings) is the one a user may be looking at; the others start hidden. Their
// pages, and the start-up work that waits for the first page, go once the first page has loaded
// and its window has drawn what it built, so that they do not compete with its first paint. A
// first page that never gets there holds them back for kLaterPagesDeadlineMs at most.
constexpr guint kLaterPagesDeadlineMs = 3000;
// A shown first window draws itself before its page starts loading (starting WebKit holds the main
// thread for a while); one that has not drawn within this time loads anyway.
constexpr guint kFirstDrawDeadlineMs = 250;

WebKitWebView* first_view(const Shell& s) { return s.windows.empty() ? nullptr : s.windows.front()->view; }
GtkWidget* first_widget(const Shell& s) { return s.windows.empty() ? nullptr : s.windows.front()->widget; }

struct FirstPageWait {
  Shell* shell = nullptr;
  gulong handler = 0;
  guint deadline = 0;
};

// Ends a wait: its signal handler and deadline are removed and the wait freed.
Shell& end_wait(FirstPageWait* wait, GObject* instance) {
  Shell& s = *wait->shell;
  if (wait->handler != 0 && instance != nullptr) g_signal_handler_disconnect(instance, wait->handler);
  if (wait->deadline != 0) g_source_remove(wait->deadline);
  delete wait;
  return s;
}

void first_page_settled(FirstPageWait* wait) {
  Shell& s = end_wait(wait, G_OBJECT(first_view(*wait->shell)));
  for (std::size_t i = 1; i < s.windows.size(); ++i) {
    if (s.windows[i]->view != nullptr) load_page(*s.windows[i]);
  }
  s.first_page_done = true;
  for (auto& task : s.after_first_page) (void)post_to_main(std::move(task), MainPriority::Idle);
  s.after_first_page.clear();
}

gboolean on_first_page_deadline(gpointer data) {
  auto* wait = static_cast<FirstPageWait*>(data);
  wait->deadline = 0;  // this source ends with the return below
  first_page_settled(wait);
  return G_SOURCE_REMOVE;
}

// Once `widget` has drawn the frame a wait was for: its draw handler and deadline go, and `next`
// runs from the loop, at `priority`, after the frame is out.
void continue_after_draw(FirstPageWait* wait, GtkWidget* widget, gint priority, GSourceFunc next) {
  g_signal_handler_disconnect(widget, wait->handler);
  wait->handler = 0;
  if (wait->deadline != 0) g_source_remove(wait->deadline);
  wait->deadline = g_idle_add_full(priority, next, wait, nullptr);
}

gboolean on_first_page_drawn(GtkWidget* view, cairo_t*, gpointer data) {
  continue_after_draw(static_cast<FirstPageWait*>(data), view, G_PRIORITY_DEFAULT, on_first_page_deadline);
  return FALSE;
}

// A loaded page has run its script; the view's next frame shows what it built. The later work waits
// for that frame when the window is on the screen.
void on_first_page_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* wait = static_cast<FirstPageWait*>(data);
  GtkWidget* window = first_widget(*wait->shell);
  if (window == nullptr || !gtk_widget_get_visible(window)) {
    first_page_settled(wait);
    return;
  }
  g_signal_handler_disconnect(view, wait->handler);
  wait->handler = g_signal_connect_after(view, "draw", G_CALLBACK(on_first_page_drawn), wait);
}

void load_first_page(Shell& s) {
  Window& first = *s.windows.front();
  attach_view(first);
  if (first.view == nullptr) {
    first_page_settled(new FirstPageWait{&s});
    return;
  }
  auto* wait = new FirstPageWait{&s};
  wait->handler = g_signal_connect(first.view, "load-changed", G_CALLBACK(on_first_page_load), wait);
  wait->deadline = g_timeout_add(kLaterPagesDeadlineMs, on_first_page_deadline, wait);
  load_page(first);
}

gboolean load_first_page_now(gpointer data) {
  auto* wait = static_cast<FirstPageWait*>(data);
  wait->deadline = 0;
  Shell& s = end_wait(wait, G_OBJECT(first_widget(*wait->shell)));
  // What the window drew is still in the X connection's buffer; it goes out before WebKit starts.
  gdk_display_flush(gdk_display_get_default());
  load_first_page(s);
  return G_SOURCE_REMOVE;
}

gboolean on_first_draw(GtkWidget* window, cairo_t*, gpointer data) {
  // The page starts before anything else that waits on the loop.
  continue_after_draw(static_cast<FirstPageWait*>(data), window, G_PRIORITY_HIGH, load_first_page_now);
  return FALSE;
}

void load_icon(Shell& s) {
  if (!s.config.asset) return;
  auto icon = s.config.asset(kIconPath);
  if (!icon) return;
  GInputStream* stream = g_memory_input_stream_new_from_data(icon->body.data(), static_cast<gssize>(icon->body.size()), nullptr);
  GError* error = nullptr;
  s.icon = gdk_pixbuf_new_from_stream(stream, nullptr, &error);
  g_object_unref(stream);
  if (s.icon == nullptr) {
    log_warn(kShellTarget, "The default window icon cannot be read", {{"error", error->message}});
    g_error_free(error);
    return;
  }
  s.icon_png = std::move(icon->body);
}

}  // namespace

void shape_to_outline(Window& window) {
  if (window.widget == nullptr || !window.config.transparent) return;
  const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(window.widget)) != FALSE;
  if (composited || !window.outline) {
    gtk_widget_shape_combine_region(window.widget, nullptr);
    return;
  }
  cairo_region_t* region = outline_region(*window.outline);
  gtk_widget_shape_combine_region(window.widget, region);
  cairo_region_destroy(region);
}

void build_windows(Shell& s) {
  guarded([&] { load_icon(s); });
  for (const WindowConfig& config : s.config.windows) {
    auto window = std::make_unique<Window>();
    window->config = config;
    build_window(s, *window);
    s.windows.push_back(std::move(window));
  }
  s.windows_built.store(true, std::memory_order_release);
}

void load_pages(Shell& s) {
  if (s.windows.empty()) {
    s.first_page_done = true;
    return;
  }
  GtkWidget* first = s.windows.front()->widget;
  if (first == nullptr || !gtk_widget_get_visible(first)) {
    load_first_page(s);
    return;
  }
  auto* wait = new FirstPageWait{&s};
  wait->handler = g_signal_connect_after(first, "draw", G_CALLBACK(on_first_draw), wait);
  wait->deadline = g_timeout_add(kFirstDrawDeadlineMs, load_first_page_now, wait);
}

void post_after_first_page(Shell& s, MainTask task) {
  if (s.first_page_done) {
    (void)post_to_main(std::move(task), MainPriority::Idle);
  } else {
    s.after_first_page.push_back(std::move(task));
  }
}

std::expected<void, std::string> close_window(std::string_view label) {
  return window_op(label, [](Window& w) -> std::expected<void, std::string> {
    gtk_window_close(GTK_WINDOW(w.widget));
    return {};
  });
}

std::optional<std::string> default_icon_png() {
  Shell* s = shell();
  if (s == nullptr || !s->windows_built.load(std::memory_order_acquire)) return std::nullopt;
  return s->icon_png;
}

}  // namespace kavel::platform::linux_layer

namespace kavel::platform {

using namespace linux_layer;

bool window_exists(std::string_view label) { return find_window(label) != nullptr; }

std::expected<void, std::string> show_window(std::string_view label) {
  return window_op(label, [](Window& w) -> std::expected<void, std::string> {
    gtk_widget_show(w.widget);
    return {};
  });
}

std::expected<void, std::string> show_window_inactive(std::string_view label) {
  return window_op(label, [](Window& w) -> std::expected<void, std::string> {
    GtkWindow* window = GTK_WINDOW(w.widget);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_widget_show(w.widget);
    gtk_window_set_keep_above(window, w.config.always_on_top);
    gtk_window_set_focus_on_map(window, w.config.focus);
    return {};
  });
}

std::expected<void, std::string> hide_window(std::string_view label) {
  return window_op(label, [](Window& w) -> std::expected<void, std::string> {
    gtk_widget_hide(w.widget);
    return {};
  });
}

std::expected<void, std::string> focus_window(std::string_view label) {
  return window_op(label, [](Window& w) -> std::expected<void, std::string> {
    gtk_window_present(GTK_WINDOW(w.widget));
    gtk_widget_grab_focus(GTK_WIDGET(w.view));
    return {};
  });
}

std::expected<bool, std::string> is_window_visible(std::string_view label) {
  std::string name(label);
  return main_query<bool>([name]() -> std::expected<bool, std::string> {
    Window* w = find_window(name);
    if (w == nullptr) return std::unexpected(missing_window(name));
    return gtk_widget_get_visible(w->widget) != FALSE;
  });
}

std::expected<void, std::string> set_window_decorations(std::string_view label, bool on) {
  return window_op(label, [on](Window& w) -> std::expected<void, std::string> {
    gtk_window_set_decorated(GTK_WINDOW(w.widget), on);
    return {};
  });
}

std::expected<void, std::string> set_window_shadow(std::string_view label, bool) {
  // GTK draws a shadow only around its own decorations; an undecorated window has none.
  if (!window_exists(label)) return std::unexpected(missing_window(label));
  return {};
}

bool has_default_window_icon() { return default_icon_png().has_value(); }

std::expected<void, std::string> set_window_default_icon(std::string_view label) {
  Shell* s = shell();
  if (s == nullptr || s->icon == nullptr) return std::unexpected("no default window icon");
  return window_op(label, [s](Window& w) -> std::expected<void, std::string> {
    gtk_window_set_icon(GTK_WINDOW(w.widget), s->icon);
    return {};
  });
}

std::expected<void, std::string> set_window_size(std::string_view label, int width, int height) {
  if (width <= 0 || height <= 0) return std::unexpected(fmt::format("invalid window size {}x{}", width, height));
  return window_op(label, [width, height](Window& w) -> std::expected<void, std::string> {
    const double scale = window_scale(w);
    const int logical_w = static_cast<int>(width / scale);
    const int logical_h = static_cast<int>(height / scale);
    if (!w.config.resizable) gtk_widget_set_size_request(GTK_WIDGET(w.view), logical_w, logical_h);
    gtk_window_resize(GTK_WINDOW(w.widget), logical_w, logical_h);
    return {};
  });
}

std::expected<void, std::string> set_window_position(std::string_view label, int x, int y) {
  return window_op(label, [x, y](Window& w) -> std::expected<void, std::string> {
    GdkDisplay* display = gtk_widget_get_display(w.widget);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle origin{};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &origin);
    const double scale = window_scale(w);
    gtk_window_move(GTK_WINDOW(w.widget), origin.x + static_cast<int>(x / scale), origin.y + static_cast<int>(y / scale));
    return {};
  });
}

void set_close_request_handler(std::string_view label, std::function<bool()> handler) {
  std::string name(label);
  auto install = [name, handler = std::move(handler)] {
    if (Window* w = find_window(name)) w->close_handler = handler;
  };
  if (on_main_thread()) {
    install();
  } else {
    (void)post_to_main(install);  // with no loop there is no window to guard
  }
}

std::optional<Monitor> primary_monitor() {
  auto answer = main_query<Monitor>([]() -> std::expected<Monitor, std::string> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected("no display");
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) return std::unexpected("no primary monitor");
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    return Monitor{geometry.width * scale, geometry.height * scale, static_cast<double>(scale)};
  });
  if (!answer) return std::nullopt;
  return *answer;
}

SaveDialogAnswer choose_save_path(const SaveDialog& dialog) {
  if (on_main_thread()) return std::unexpected("the save dialog waits for the user: it cannot be shown from the main thread");
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = promise->get_future();
  if (!post_to_main([promise, dialog] {
        Window* parent = find_window(dialog.parent_window);
        save_file_dialog(parent != nullptr ? GTK_WINDOW(parent->widget) : nullptr, dialog,
                         [promise](std::optional<std::string> chosen) { promise->set_value(std::move(chosen)); });
      })) {
    return std::unexpected(kLoopNotRunning);
  }
  auto chosen = answer.get();
  if (!chosen) return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(*chosen);
}

}  // namespace kavel::platform
