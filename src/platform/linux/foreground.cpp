// The foreground window on Linux (X11): the window manager's _NET_ACTIVE_WINDOW on the root
// window, the owner's _NET_WM_PID, /proc/<pid>/exe, and _NET_WM_NAME or WM_NAME for the title.
#include "platform/foreground.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/unicode.h"
#include "platform/linux/text.h"

namespace kavel::platform {
namespace {

// The active window may be destroyed between two requests; Xlib reports that through the
// process-wide error handler, whose default ends the process. While a query runs, errors on the
// query's own connection are ignored and all others go to the handler that was installed.
std::mutex query_mutex;
std::atomic<Display*> query_display{nullptr};
std::atomic<XErrorHandler> previous_handler{nullptr};

int on_x_error(Display* display, XErrorEvent* event) {
  if (display == query_display.load()) return 0;
  XErrorHandler previous = previous_handler.load();
  return previous ? previous(display, event) : 0;
}

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// One connection per query, with the error handler swapped in for its lifetime.
class QueryConnection {
 public:
  QueryConnection() : lock_(query_mutex), display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    query_display = display_.get();
    previous_handler = XSetErrorHandler(on_x_error);
  }
  ~QueryConnection() {
    if (!display_) return;
    XSync(display_.get(), False);  // deliver pending errors while they are still ours
    display_.reset();
    XSetErrorHandler(previous_handler.load());
    query_display = nullptr;
  }
  QueryConnection(const QueryConnection&) = delete;
  QueryConnection& operator=(const QueryConnection&) = delete;
  Display* get() const { return display_.get(); }

 private:
  std::lock_guard<std::mutex> lock_;
  std::unique_ptr<Display, DisplayClose> display_;
};

struct XFreeDeleter {
  void operator()(unsigned char* data) const { XFree(data); }
};
using XData = std::unique_ptr<unsigned char, XFreeDeleter>;

// The first value of a 32-bit property. Its declared type is not checked: some window managers
// and tools set WINDOW or CARDINAL interchangeably.
std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name) {
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return std::nullopt;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* raw = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &actual_type,
                                        &format, &count, &remaining, &raw);
  XData data(raw);
  if (status != Success || actual_type == None || format != 32 || count == 0 || !data) return std::nullopt;
  // Format-32 items come back as longs.
  return reinterpret_cast<const unsigned long*>(data.get())[0];
}

std::optional<Window> active_window(Display* display) {
  auto window = cardinal_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
  if (!window || *window == None) return std::nullopt;
  return static_cast<Window>(*window);
}

// Titles longer than this are cut; no real title comes near it.
constexpr long kMaxTitleWords = 16 * 1024;

std::optional<std::string> net_wm_name(Display* display, Window window) {
  const Atom property = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  if (property == None || utf8 == None) return std::nullopt;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* raw = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, kMaxTitleWords, False, utf8, &actual_type,
                                        &format, &count, &remaining, &raw);
  XData data(raw);
  if (status != Success || actual_type != utf8 || format != 8 || count == 0 || !data) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data.get()), count);
}

// WM_NAME may be Latin-1 or compound text; Xlib converts it to UTF-8.
std::optional<std::string> wm_name(Display* display, Window window) {
  XTextProperty property{};
  if (XGetWMName(display, window, &property) == 0) return std::nullopt;
  XData value(property.value);
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(display, &property, &list, &count) < Success || list == nullptr) {
    return std::nullopt;
  }
  std::string text;
  for (int i = 0; i < count; ++i) text += list[i];
  XFreeStringList(list);
  return text;
}

std::optional<std::string> exe_of_pid(unsigned long pid) {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path.native();
}

}  // namespace

std::optional<ForegroundProcess> foreground_process() {
  auto window = foreground_window();
  if (!window || window->pid == 0) return std::nullopt;
  auto path = exe_of_pid(window->pid);
  if (!path) return std::nullopt;
  std::string file_name = std::filesystem::path(*path).filename().native();
  if (file_name.empty()) return std::nullopt;
  return ForegroundProcess{kavel::to_valid_utf8(*path), kavel::to_valid_utf8(file_name)};
}

bool program_names_have_exe_extension() { return false; }

// The file names of the programs' images: GNOME Terminal's windows belong to
// "gnome-terminal-server", WezTerm's to "wezterm-gui"; a profile matches a part of the name.
std::vector<PresetPrograms> preset_programs() {
  return {
      {"preset-vscode", "Visual Studio Code / VSCodium", {"code", "codium"}},
      {"preset-cursor", "Cursor", {"cursor"}},
      {"preset-terminal", "Terminals",
       {"gnome-terminal", "konsole", "xterm", "kitty", "alacritty", "tilix", "wezterm"}},
      {"preset-slack", "Slack", {"slack"}},
      {"preset-outlook", "Mail (Thunderbird, Evolution, Geary)", {"thunderbird", "evolution", "geary"}},
  };
}

std::optional<std::string> foreground_window_title() {
  QueryConnection connection;
  Display* display = connection.get();
  if (!display) return std::nullopt;
  auto window = active_window(display);
  if (!window) return std::nullopt;
  auto title = net_wm_name(display, *window);
  if (!title || title->empty()) title = wm_name(display, *window);
  if (!title || title->empty()) return std::nullopt;
  return kavel::to_valid_utf8(*title);
}

std::optional<ForegroundWindow> foreground_window() {
  QueryConnection connection;
  Display* display = connection.get();
  if (!display) return std::nullopt;
  auto window = active_window(display);
  if (!window) return std::nullopt;
  auto pid = cardinal_property(display, *window, "_NET_WM_PID");
  return ForegroundWindow{static_cast<std::uint64_t>(*window), pid ? static_cast<std::uint32_t>(*pid) : 0u};
}

// Elevated here means running as root: the effective uid, the second figure of the Uid line.
Elevation process_elevated(std::uint32_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  errno = 0;
  std::ifstream status(path);
  if (!status) return errno == EACCES ? Elevation::AccessDenied : Elevation::QueryFailed;
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Uid:")) continue;
    unsigned long real = 0, effective = 0;
    if (std::sscanf(line.c_str(), "Uid: %lu %lu", &real, &effective) != 2) return Elevation::QueryFailed;
    return effective == 0 ? Elevation::Elevated : Elevation::NotElevated;
  }
  return Elevation::QueryFailed;
}

bool this_process_elevated() { return ::geteuid() == 0; }

std::uint32_t this_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace kavel::platform
