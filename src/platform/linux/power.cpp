// Sleep and wake from the login manager: the signal PrepareForSleep(true) before a suspend and
// PrepareForSleep(false) after the resume, on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
#include "platform/power.h"

#include <gio/gio.h>

#include "core/threads.h"

namespace kavel::platform {
namespace {

struct Watch {
  std::function<void(PowerEvent)> on_event;
  GMainLoop* loop = nullptr;
};

void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean start = FALSE;
  g_variant_get(parameters, "(b)", &start);
  try {
    static_cast<Watch*>(data)->on_event(start ? PowerEvent::Suspend : PowerEvent::Resume);
  } catch (...) {
    report_current_exception();
  }
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) { g_main_loop_quit(static_cast<Watch*>(data)->loop); }

}  // namespace

std::expected<void, std::string> watch_power_events(std::function<void()> on_watching,
                                                    std::function<void(PowerEvent)> on_event) {
  // The thread's own main context: the signals are delivered here, on the watching thread.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (bus == nullptr) {
    std::string text = error != nullptr ? error->message : "no system bus";
    g_clear_error(&error);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return std::unexpected(text);
  }
  Watch watch{std::move(on_event), g_main_loop_new(context, FALSE)};
  guint subscription = g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_sleep, &watch, nullptr);
  gulong closed = g_signal_connect(bus, "closed", G_CALLBACK(on_closed), &watch);
  if (on_watching) on_watching();
  g_main_loop_run(watch.loop);
  g_signal_handler_disconnect(bus, closed);
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_object_unref(bus);
  g_main_loop_unref(watch.loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return {};
}

}  // namespace kavel::platform
