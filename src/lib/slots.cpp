#include "lib/slots.h"

#include <atomic>

#include "core/once_slot.h"

namespace kavel {
namespace {

struct AppHandle {};

OnceSlot<AppHandle>& hook_app_handle() {
  static OnceSlot<AppHandle> slot;
  return slot;
}

std::atomic<bool> g_power_monitor_started{false};

}  // namespace

bool init_hook_app_handle() { return hook_app_handle().set(AppHandle{}); }
bool hook_app_handle_ready() { return hook_app_handle().is_set(); }
bool mark_power_monitor_started() { return g_power_monitor_started.exchange(true); }

}  // namespace kavel
