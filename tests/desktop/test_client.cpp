// kavel-test-client: a small GTK window with a multi-line text view that stands for "the
// application the user dictates into" in the desktop tests. No window manager runs under Xvfb, so
// the client plays its part: it names itself the active window (_NET_ACTIVE_WINDOW on the root)
// and takes the keyboard focus itself.
//
// It speaks JSON lines: once focused it prints {"ready": true, "window": XID}; each
// request on standard input is one object with "op" and an optional "id", answered by one line
// {"id": ..., "ok": ...} or {"id": ..., "err": "..."}. Requests:
//   {"op": "text"}                              -> {"text": "...", "changed_at_us": N} (the whole
//                                                  buffer; N: CLOCK_MONOTONIC microseconds of its
//                                                  last change, 0 before any)
//   {"op": "wait_text", "text": T, "timeout_ms": N}
//        -> {"text": ..., "matched": bool, "matched_at_us": monotonic microseconds when the
//           buffer first equalled T (CLOCK_MONOTONIC, comparable with std::chrono::steady_clock)}
//   {"op": "set_text", "text": T}               buffer replaced, cursor at its end
//   {"op": "focus"}                             active window and keyboard focus taken again
//   {"op": "own_clipboard", "items": [{"target": NAME, "base64": BYTES}, ...], "when_text": T}
//        the client owns the clipboard and hands over exactly these bytes for these targets; with
//        "when_text" only once its buffer equals T (another application writing right after a
//        paste), answering at once
//   {"op": "clipboard"}  -> {"targets": [...], "items": [{"target", "base64"}]} of every data target
//   {"op": "keys"}       -> {"keys": ["Ctrl+z", ...]} key presses with Ctrl, Alt or Super held,
//                           and Return, BackSpace, Tab, Escape, Delete (in the order received)
//   {"op": "reset_keys"}
//   {"op": "freeze", "ms": N}  answers, then blocks its main loop for N ms (a clipboard owner that
//                              does not answer)
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/encoding.h"

namespace {

using nlohmann::json;

struct Client {
  GtkWidget* window = nullptr;
  GtkTextBuffer* buffer = nullptr;
  bool announced = false;
  std::vector<std::string> keys;
  // A pending wait_text request.
  struct Wait {
    json id;
    std::string text;
    guint timeout_source = 0;
  };
  std::optional<Wait> wait;
  // The clipboard offer the client owns, and one armed for when the buffer equals a text.
  using Offer = std::vector<std::pair<std::string, std::string>>;
  Offer offer;
  std::optional<std::pair<std::string, Offer>> armed;
  gint64 changed_at_us = 0;
};

Client client;

void print_line(const json& line) {
  const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void answer(const json& id, json ok) { print_line({{"id", id}, {"ok", std::move(ok)}}); }
void fail(const json& id, const std::string& error) { print_line({{"id", id}, {"err", error}}); }

std::string buffer_text() {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(client.buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(client.buffer, &start, &end, TRUE);
  std::string result(text);
  g_free(text);
  return result;
}

Window xid() { return GDK_WINDOW_XID(gtk_widget_get_window(client.window)); }
Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// What a window manager would do when the user clicks the window.
void take_focus() {
  Display* display = xdisplay();
  const Window window = xid();
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&window), 1);
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(client.window)))));
}

void announce_when_focused() {
  if (client.announced || !gtk_window_has_toplevel_focus(GTK_WINDOW(client.window))) return;
  client.announced = true;
  print_line({{"ready", true}, {"window", static_cast<unsigned long>(xid())}});
}

void finish_wait(bool matched) {
  if (!client.wait) return;
  Client::Wait wait = std::move(*client.wait);
  client.wait.reset();
  if (wait.timeout_source != 0 && matched) g_source_remove(wait.timeout_source);
  answer(wait.id, {{"text", buffer_text()}, {"matched", matched}, {"matched_at_us", matched ? g_get_monotonic_time() : 0}});
}

bool take_clipboard(Client::Offer offer);

void on_buffer_changed(GtkTextBuffer*, gpointer) {
  client.changed_at_us = g_get_monotonic_time();
  const std::string text = buffer_text();
  if (client.armed && text == client.armed->first) {
    Client::Offer offer = std::move(client.armed->second);
    client.armed.reset();
    if (!take_clipboard(std::move(offer))) print_line({{"event", "own_clipboard failed"}});
  }
  if (client.wait && text == client.wait->text) finish_wait(true);
}

// ---- keys ----

std::optional<std::string> key_name(const GdkEventKey* event) {
  const guint modifiers = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_SHIFT_MASK);
  const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
  if (name == nullptr) return std::nullopt;
  static const std::vector<std::string> logged_alone = {"Return", "BackSpace", "Tab", "Escape", "Delete"};
  const bool chord = (modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0;
  if (!chord && std::find(logged_alone.begin(), logged_alone.end(), name) == logged_alone.end()) return std::nullopt;
  std::string text;
  if (modifiers & GDK_CONTROL_MASK) text += "Ctrl+";
  if (modifiers & GDK_MOD1_MASK) text += "Alt+";
  if (modifiers & GDK_SUPER_MASK) text += "Super+";
  if (chord && (modifiers & GDK_SHIFT_MASK)) text += "Shift+";
  return text + name;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  if (auto name = key_name(event)) client.keys.push_back(*name);
  return FALSE;  // the text view still handles it
}

// ---- clipboard ----

void offer_get(GtkClipboard*, GtkSelectionData* data, guint index, gpointer) {
  if (index >= client.offer.size()) return;
  const auto& [target, bytes] = client.offer[index];
  gtk_selection_data_set(data, gdk_atom_intern(target.c_str(), FALSE), 8, reinterpret_cast<const guchar*>(bytes.data()),
                         static_cast<gint>(bytes.size()));
}

bool take_clipboard(Client::Offer offer) {
  GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_clear(board);  // drops the previous offer while `client.offer` still holds it
  client.offer = std::move(offer);
  std::vector<GtkTargetEntry> entries;
  for (std::size_t i = 0; i < client.offer.size(); ++i) {
    entries.push_back({const_cast<gchar*>(client.offer[i].first.c_str()), 0, static_cast<guint>(i)});
  }
  return gtk_clipboard_set_with_data(board, entries.data(), static_cast<guint>(entries.size()), offer_get,
                                     [](GtkClipboard*, gpointer) {}, nullptr);
}

void own_clipboard(const json& id, const json& request) {
  Client::Offer offer;
  for (const auto& item : request.value("items", json::array())) {
    auto bytes = kavel::base64_decode(item.value("base64", ""));
    if (!bytes) return fail(id, "bad base64: " + bytes.error());
    offer.emplace_back(item.value("target", ""), std::string(bytes->begin(), bytes->end()));
  }
  if (request.contains("when_text")) {
    client.armed.emplace(request["when_text"].get<std::string>(), std::move(offer));
    return answer(id, true);
  }
  if (!take_clipboard(std::move(offer))) return fail(id, "gtk_clipboard_set_with_data failed");
  answer(id, true);
}

// A test tool may block: GTK's own waits run a nested loop and the owner is another process.
json read_clipboard() {
  GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  json targets = json::array();
  json items = json::array();
  GdkAtom* atoms = nullptr;
  gint count = 0;
  if (gtk_clipboard_wait_for_targets(board, &atoms, &count)) {
    for (gint i = 0; i < count; ++i) {
      gchar* name = gdk_atom_name(atoms[i]);
      const std::string target = name;
      g_free(name);
      targets.push_back(target);
      if (target == "TARGETS" || target == "TIMESTAMP" || target == "MULTIPLE" || target == "SAVE_TARGETS") continue;
      GtkSelectionData* data = gtk_clipboard_wait_for_contents(board, atoms[i]);
      if (data == nullptr) continue;
      const gint length = gtk_selection_data_get_length(data);
      const guchar* bytes = gtk_selection_data_get_data(data);
      if (length >= 0) {
        items.push_back({{"target", target},
                         {"base64", kavel::base64_encode(std::string_view(reinterpret_cast<const char*>(bytes),
                                                                          static_cast<std::size_t>(length)))}});
      }
      gtk_selection_data_free(data);
    }
    g_free(atoms);
  }
  return {{"targets", targets}, {"items", items}};
}

// ---- requests ----

void handle(const json& request) {
  const json id = request.value("id", json());
  const std::string op = request.value("op", "");
  if (op == "text") return answer(id, {{"text", buffer_text()}, {"changed_at_us", client.changed_at_us}});
  if (op == "wait_text") {
    if (client.wait) return fail(id, "a wait_text is already pending");
    client.wait = Client::Wait{id, request.value("text", ""), 0};
    if (buffer_text() == client.wait->text) return finish_wait(true);
    client.wait->timeout_source = g_timeout_add(request.value("timeout_ms", 20000), [](gpointer) -> gboolean {
      client.wait->timeout_source = 0;
      finish_wait(false);
      return G_SOURCE_REMOVE;
    }, nullptr);
    return;
  }
  if (op == "set_text") {
    const std::string text = request.value("text", "");
    gtk_text_buffer_set_text(client.buffer, text.data(), static_cast<gint>(text.size()));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(client.buffer, &end);
    gtk_text_buffer_place_cursor(client.buffer, &end);
    return answer(id, true);
  }
  if (op == "focus") {
    take_focus();
    return answer(id, true);
  }
  if (op == "own_clipboard") return own_clipboard(id, request);
  if (op == "clipboard") return answer(id, read_clipboard());
  if (op == "keys") return answer(id, {{"keys", client.keys}});
  if (op == "reset_keys") {
    client.keys.clear();
    return answer(id, true);
  }
  if (op == "freeze") {
    answer(id, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(request.value("ms", 0)));
    return;
  }
  fail(id, "unknown op: " + op);
}

gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_NORMAL && line != nullptr) {
    const json request = json::parse(std::string(line, length), nullptr, false);
    g_free(line);
    if (request.is_object()) {
      handle(request);
    } else {
      fail(nullptr, "not a JSON object");
    }
    return G_SOURCE_CONTINUE;
  }
  g_free(line);
  if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  if (status == G_IO_STATUS_EOF || (condition & (G_IO_HUP | G_IO_ERR))) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  client.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(client.window), "Kavel test client");
  gtk_window_set_default_size(GTK_WINDOW(client.window), 640, 480);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* view = gtk_text_view_new();
  client.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  gtk_container_add(GTK_CONTAINER(scroller), view);
  gtk_container_add(GTK_CONTAINER(client.window), scroller);
  g_signal_connect(client.buffer, "changed", G_CALLBACK(on_buffer_changed), nullptr);
  g_signal_connect(client.window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(client.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(client.window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     take_focus();
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(client.window, "notify::has-toplevel-focus",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) { announce_when_focused(); }), nullptr);
  gtk_widget_show_all(client.window);

  GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
  g_io_channel_set_encoding(input, nullptr, nullptr);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
  gtk_main();
  return 0;
}
