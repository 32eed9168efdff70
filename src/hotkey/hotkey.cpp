#include "hotkey/hotkey.h"

#include "core/once_slot.h"

namespace kavel {
namespace {

struct AppHandle {};

OnceSlot<AppHandle>& hook_app_handle() {
  static auto* slot = new OnceSlot<AppHandle>();
  return *slot;
}

}  // namespace

bool init_hook_app_handle() { return hook_app_handle().set(AppHandle{}); }
bool hook_app_handle_ready() { return hook_app_handle().is_set(); }

}  // namespace kavel
