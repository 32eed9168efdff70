#include "hotkey/hotkey.h"

#include "core/once_slot.h"
#include "hotkey/internal/key_hook.h"

namespace kavel {
namespace {

OnceSlot<HookAppHandle>& hook_app_handle_slot() {
  static auto* slot = new OnceSlot<HookAppHandle>();
  return *slot;
}

}  // namespace

bool init_hook_app_handle(const HookAppHandle& handle) { return hook_app_handle_slot().set(handle); }
bool hook_app_handle_ready() { return hook_app_handle_slot().is_set(); }
const HookAppHandle* hook_app_handle() { return hook_app_handle_slot().get(); }

CommandResult cmd_cancel_dictation(const IpcArgs&) {
  if (const HookAppHandle* handle = hook_app_handle()) handle->cancel_session();
  return nullptr;
}

}  // namespace kavel
