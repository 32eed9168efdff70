// Programs started for spoken commands (GLib's spawn: no shell, no wait; GLib reaps the child)
// and the session lock through the login manager on the system bus.
#include "platform/process.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace kavel::platform {
namespace {

std::string take_message(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr int kCallTimeoutMs = 5000;

std::expected<GVariant*, std::string> call(GDBusConnection* bus, const char* path, const char* interface,
                                           const char* method, GVariant* args) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kLogin, path, interface, method, args, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) return std::unexpected(take_message(error));
  return reply;
}

}  // namespace

std::expected<void, std::string> start_program(std::string_view program, std::span<const std::string> args) {
  std::vector<std::string> owned{std::string(program)};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<gchar*> argv;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    return std::unexpected(fmt::format("Failed to start {}: {}", program, take_message(error)));
  }
  return {};
}

std::expected<void, std::string> lock_session() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (bus == nullptr) return std::unexpected(fmt::format("Failed to lock the session: {}", take_message(error)));
  std::expected<GVariant*, std::string> reply;
  if (const char* session = std::getenv("XDG_SESSION_ID"); session != nullptr && *session != '\0') {
    reply = call(bus, kLoginPath, kManager, "LockSession", g_variant_new("(s)", session));
  } else {
    // Without a session id, the session this process belongs to.
    auto found = call(bus, kLoginPath, kManager, "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(::getpid())));
    if (found) {
      const gchar* path = nullptr;
      g_variant_get(*found, "(&o)", &path);
      reply = call(bus, path, "org.freedesktop.login1.Session", "Lock", nullptr);
      g_variant_unref(*found);
    } else {
      reply = std::unexpected(found.error());
    }
  }
  g_object_unref(bus);
  if (!reply) return std::unexpected(fmt::format("Failed to lock the session: {}", reply.error()));
  g_variant_unref(*reply);
  return {};
}

}  // namespace kavel::platform
