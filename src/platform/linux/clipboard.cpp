// The clipboard on X11 through GtkClipboard. GTK may only be used on its main thread, so other
// threads hand each operation to it and wait with a deadline. The operations themselves never use
// GTK's blocking waits (they wait 30 s for an owner that does not answer): requests are
// asynchronous and a caller on the main thread runs the loop itself until the answer or its
// deadline. The sequence number counts the clipboard's owner changes, this process's included.
#include "platform/clipboard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/threads.h"
#include "core/unicode.h"
#include "platform/linux/gtk_shell.h"

namespace kavel::platform {
namespace {

namespace gtk = linux_layer;
using namespace std::chrono_literals;

constexpr auto kTextDeadline = 500ms;
constexpr auto kWriteDeadline = 1000ms;

// Targets that describe the selection rather than hold its data.
constexpr std::array<std::string_view, 8> kMetaTargets = {"TARGETS",          "TIMESTAMP",       "MULTIPLE",
                                                          "SAVE_TARGETS",     "DELETE",          "INSERT_PROPERTY",
                                                          "INSERT_SELECTION", "_GTK_TEXT_BUFFER_CONTENTS"};

// ---- running on GTK's thread ----

// Without the shell's loop (a tool, a test of this layer) the clipboard runs its own GTK loop.
void ensure_own_gtk_loop() {
  static std::once_flag started;
  std::call_once(started, [] {
    std::promise<void> ready;
    auto ready_future = ready.get_future();
    (void)spawn_named("kavel-clipboard-loop", [&ready] {
      gdk_set_allowed_backends("x11");  // the clipboard's owner checks speak X11
      gtk_init_check(nullptr, nullptr);
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      ready.set_value();
      g_main_loop_run(loop);
    });
    ready_future.wait();
  });
}

bool on_gtk_thread() { return gtk::on_main_thread(); }

void post_to_gtk(std::move_only_function<void()> task) {
  auto posted = gtk::post_to_main(std::move(task));
  if (posted) return;
  ensure_own_gtk_loop();
  auto* boxed = new std::move_only_function<void()>(std::move(posted.error()));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::move_only_function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::move_only_function<void()>*>(data); });
}

// A result that GTK's callbacks fill in on the main thread and a caller waits for. Shared, so a
// callback that comes after the caller gave up finds it still alive.
template <class T>
struct Pending {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;

  void set(T result) {
    std::lock_guard lock(mutex);
    if (!value) value = std::move(result);
    ready.notify_all();
  }
};

// Starts `begin` on GTK's thread and waits for the value it eventually sets, up to `deadline`.
template <class T>
std::optional<T> run_on_gtk(std::chrono::milliseconds deadline,
                            std::move_only_function<void(std::shared_ptr<Pending<T>>)> begin) {
  auto pending = std::make_shared<Pending<T>>();
  const auto until = std::chrono::steady_clock::now() + deadline;
  if (on_gtk_thread()) {
    begin(pending);
    for (;;) {
      {
        std::lock_guard lock(pending->mutex);
        if (pending->value) return pending->value;
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
    }
  }
  post_to_gtk([pending, begin = std::move(begin)]() mutable { begin(pending); });
  std::unique_lock lock(pending->mutex);
  pending->ready.wait_until(lock, until, [&] { return pending->value.has_value(); });
  return pending->value;
}

// ---- owner changes ----

std::mutex sequence_mutex;
std::condition_variable sequence_changed;
std::uint32_t sequence = 0;

GtkClipboard* clipboard() {
  static GtkClipboard* board = [] {
    GtkClipboard* b = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    g_signal_connect(b, "owner-change", G_CALLBACK(+[](GtkClipboard*, GdkEvent*, gpointer) {
                       std::lock_guard lock(sequence_mutex);
                       ++sequence;
                       sequence_changed.notify_all();
                     }),
                     nullptr);
    return b;
  }();
  return board;
}

std::uint32_t current_sequence() {
  std::lock_guard lock(sequence_mutex);
  return sequence;
}

// Waits until the owner change made by our own write has been counted; returns the count.
std::expected<std::uint32_t, std::string> counted_after(std::uint32_t before) {
  const auto until = std::chrono::steady_clock::now() + kWriteDeadline;
  if (on_gtk_thread()) {
    while (current_sequence() == before && std::chrono::steady_clock::now() < until) {
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
    }
    if (current_sequence() == before) return std::unexpected("The clipboard did not report the write");
    return current_sequence();
  }
  std::unique_lock lock(sequence_mutex);
  if (!sequence_changed.wait_until(lock, until, [&] { return sequence != before; })) {
    return std::unexpected("The clipboard did not report the write");
  }
  return sequence;
}

// ---- reading everything ----

// The formats are asked for one after another: asked for all at once, an owner refused one of
// them now and then (seen with a GTK owner on Xvfb: image/png refused while the text came).
struct Collection {
  std::shared_ptr<Pending<std::expected<ClipboardContents, std::string>>> pending;
  std::size_t max_bytes = 0;
  std::vector<GdkAtom> wanted;
  std::size_t next = 0;  // the format asked for next
  std::size_t total = 0;
  ClipboardContents contents;
};

bool is_data_target(std::string_view name) {
  return std::ranges::find(kMetaTargets, name) == kMetaTargets.end();
}

bool clipboard_has_owner() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return true;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  return XGetSelectionOwner(x, gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD")) != None;
}

void on_item(GtkClipboard* board, GtkSelectionData* data, gpointer user) {
  auto* collection = static_cast<Collection*>(user);
  const gint length = gtk_selection_data_get_length(data);
  if (length < 0) {
    collection->pending->set(std::unexpected("The clipboard owner did not hand over every format"));
    delete collection;
    return;
  }
  if ((collection->total += static_cast<std::size_t>(length)) > collection->max_bytes) {
    collection->pending->set(std::unexpected("The clipboard's contents exceed the size limit"));
    delete collection;
    return;
  }
  gchar* name = gdk_atom_name(gtk_selection_data_get_target(data));
  const guchar* bytes = gtk_selection_data_get_data(data);
  collection->contents.items.push_back(
      {name, std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))});
  g_free(name);
  if (collection->next == collection->wanted.size()) {
    collection->pending->set(std::move(collection->contents));
    delete collection;
    return;
  }
  gtk_clipboard_request_contents(board, collection->wanted[collection->next++], on_item, collection);
}

void on_targets(GtkClipboard* board, GdkAtom* atoms, gint count, gpointer user) {
  auto* collection = static_cast<Collection*>(user);
  if (atoms == nullptr || count <= 0) {
    // No owner means an empty clipboard; an owner that lists nothing cannot be saved.
    if (clipboard_has_owner()) {
      collection->pending->set(std::unexpected("The clipboard owner did not list its formats"));
    } else {
      collection->pending->set(ClipboardContents{});
    }
    delete collection;
    return;
  }
  std::vector<GdkAtom> wanted;
  for (gint i = 0; i < count; ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    if (is_data_target(name)) wanted.push_back(atoms[i]);
    g_free(name);
  }
  if (wanted.empty()) {
    collection->pending->set(ClipboardContents{});
    delete collection;
    return;
  }
  collection->wanted = std::move(wanted);
  gtk_clipboard_request_contents(board, collection->wanted[collection->next++], on_item, collection);
}

// ---- writing ----

struct Offer {
  ClipboardContents contents;
};

void offer_get(GtkClipboard*, GtkSelectionData* data, guint index, gpointer user) {
  const auto* offer = static_cast<const Offer*>(user);
  if (index >= offer->contents.items.size()) return;
  const ClipboardItem& item = offer->contents.items[index];
  gtk_selection_data_set(data, gdk_atom_intern(item.target.c_str(), FALSE), 8,
                         reinterpret_cast<const guchar*>(item.bytes.data()), static_cast<gint>(item.bytes.size()));
}

void offer_clear(GtkClipboard*, gpointer user) { delete static_cast<Offer*>(user); }

using WriteResult = std::expected<std::uint32_t, std::string>;

// Runs `write` on GTK's thread and returns once its owner change has been counted.
WriteResult write_on_gtk(std::move_only_function<bool(GtkClipboard*)> write) {
  auto before = run_on_gtk<std::expected<std::uint32_t, std::string>>(
      kWriteDeadline, [write = std::move(write)](auto pending) mutable {
        const std::uint32_t seq = current_sequence();
        if (!write(clipboard())) {
          pending->set(std::unexpected("SetClipboardData failed"));
          return;
        }
        pending->set(seq);
      });
  if (!before) return std::unexpected("Failed to open clipboard for writing");
  if (!*before) return std::unexpected(before->error());
  return counted_after(**before);
}

}  // namespace

std::expected<ClipboardContents, std::string> clipboard_contents(std::chrono::milliseconds deadline,
                                                                  std::size_t max_bytes) {
  using Result = std::expected<ClipboardContents, std::string>;
  auto result = run_on_gtk<Result>(deadline, [max_bytes](std::shared_ptr<Pending<Result>> pending) {
    auto* collection = new Collection;
    collection->pending = std::move(pending);
    collection->max_bytes = max_bytes;
    gtk_clipboard_request_targets(clipboard(), on_targets, collection);
  });
  if (!result) return std::unexpected(fmt::format("The clipboard owner did not answer within {} ms", deadline.count()));
  return *result;
}

std::expected<std::optional<std::string>, std::string> clipboard_text() {
  using Result = std::optional<std::string>;
  auto result = run_on_gtk<Result>(kTextDeadline, [](std::shared_ptr<Pending<Result>> pending) {
    auto* boxed = new std::shared_ptr<Pending<Result>>(std::move(pending));
    gtk_clipboard_request_text(
        clipboard(),
        [](GtkClipboard*, const gchar* text, gpointer user) {
          std::unique_ptr<std::shared_ptr<Pending<Result>>> owner(static_cast<std::shared_ptr<Pending<Result>>*>(user));
          (*owner)->set(text != nullptr ? Result(to_valid_utf8(text)) : Result());
        },
        boxed);
  });
  if (!result) return std::unexpected("The clipboard owner did not answer in time");
  return *result;
}

std::expected<std::uint32_t, std::string> put_clipboard_text(std::string_view text) {
  return write_on_gtk([copy = std::string(text)](GtkClipboard* board) {
    gtk_clipboard_set_text(board, copy.data(), static_cast<gint>(copy.size()));
    return true;
  });
}

std::expected<std::uint32_t, std::string> put_clipboard_contents(const ClipboardContents& contents) {
  return write_on_gtk([copy = contents](GtkClipboard* board) {
    std::vector<GtkTargetEntry> entries;
    for (std::size_t i = 0; i < copy.items.size(); ++i) {
      entries.push_back({const_cast<gchar*>(copy.items[i].target.c_str()), 0, static_cast<guint>(i)});
    }
    auto* offer = new Offer{copy};
    // The entries' names point into `copy`; GTK copies them before returning.
    if (!gtk_clipboard_set_with_data(board, entries.data(), static_cast<guint>(entries.size()), offer_get,
                                     offer_clear, offer)) {
      delete offer;
      return false;
    }
    return true;
  });
}

std::expected<void, std::string> clear_clipboard() {
  auto written = write_on_gtk([](GtkClipboard* board) {
    gtk_clipboard_clear(board);
    return true;
  });
  if (!written) return std::unexpected(written.error());
  return {};
}

std::uint32_t clipboard_sequence() {
  // The owner-change handler is connected on first use, on GTK's thread.
  (void)run_on_gtk<bool>(kWriteDeadline, [](auto pending) {
    (void)clipboard();
    pending->set(true);
  });
  return current_sequence();
}

}  // namespace kavel::platform
