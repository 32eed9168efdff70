#include "hotkey/hotkey.h"

#include <mutex>

#include <fmt/format.h>

#include "core/log.h"

namespace kavel {
namespace {

std::mutex registrar_mutex;
PrimaryHotkeyRegistrar registrar;

}  // namespace

// Placeholder until shortcut registration is built: nothing is registered yet.
void reregister_all_shortcuts(SettingsState&) { log_debug("kavel_lib::hotkey", "Shortcut re-registration requested"); }

std::expected<void, std::string> register_primary_hotkey(std::string_view hotkey) {
  PrimaryHotkeyRegistrar current;
  {
    std::lock_guard lock(registrar_mutex);
    current = registrar;
  }
  if (current) return current(hotkey);
  return std::unexpected(fmt::format("global shortcuts are not available in this build ({})", hotkey));
}

void set_primary_hotkey_registrar(PrimaryHotkeyRegistrar replacement) {
  std::lock_guard lock(registrar_mutex);
  registrar = std::move(replacement);
}

}  // namespace kavel
