// Test doubles of the global-shortcut service and the keyboard hook.
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/fake/control.h"
#include "platform/global_shortcuts.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace kavel::platform {
namespace {

struct ShortcutDouble {
  std::mutex mutex;
  std::vector<Shortcut> registered;
  std::map<Shortcut, std::string> refusals;
  ShortcutHandler handler;
  std::function<void(const Shortcut&)> listener;
};

struct HookDouble {
  std::mutex mutex;
  std::condition_variable changed;
  KeyEventHandler handler = nullptr;
  std::optional<std::string> install_error;
  bool stop = false;
  std::array<std::atomic<bool>, 256> down{};
};

ShortcutDouble& shortcuts() {
  static auto* instance = new ShortcutDouble;
  return *instance;
}
HookDouble& hook() {
  static auto* instance = new HookDouble;  // the loop thread outlives every test
  return *instance;
}

bool down(std::uint16_t vk) { return vk < 256 && hook().down[vk].load(); }

}  // namespace

std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) {
  ShortcutDouble& s = shortcuts();
  std::function<void(const Shortcut&)> listener;
  {
    std::lock_guard lock(s.mutex);
    listener = s.listener;
  }
  if (listener) listener(shortcut);
  std::lock_guard lock(s.mutex);
  if (auto refused = s.refusals.find(shortcut); refused != s.refusals.end()) return std::unexpected(refused->second);
  if (std::ranges::find(s.registered, shortcut) == s.registered.end()) s.registered.push_back(shortcut);
  return {};
}

void unregister_shortcut(const Shortcut& shortcut) {
  ShortcutDouble& s = shortcuts();
  std::lock_guard lock(s.mutex);
  std::erase(s.registered, shortcut);
}

void set_shortcut_handler(ShortcutHandler handler) {
  ShortcutDouble& s = shortcuts();
  std::lock_guard lock(s.mutex);
  s.handler = std::move(handler);
}

std::expected<void, std::string> run_key_event_loop(KeyEventHandler on_event, void (*on_installed)()) {
  HookDouble& h = hook();
  std::unique_lock lock(h.mutex);
  if (h.install_error) return std::unexpected(*h.install_error);
  on_installed();
  h.handler = on_event;
  h.stop = false;
  h.changed.notify_all();
  h.changed.wait(lock, [&] { return h.stop; });
  h.handler = nullptr;
  h.changed.notify_all();
  return {};
}

bool key_is_down(std::uint16_t vk) { return held_on_either_side(vk, down); }

namespace fake {

void reset_global_shortcuts() {
  ShortcutDouble& s = shortcuts();
  std::lock_guard lock(s.mutex);
  s.registered.clear();
  s.refusals.clear();
  s.handler = nullptr;
  s.listener = nullptr;
}

void set_shortcut_registration_listener(std::function<void(const Shortcut&)> listener) {
  ShortcutDouble& s = shortcuts();
  std::lock_guard lock(s.mutex);
  s.listener = std::move(listener);
}

std::vector<Shortcut> registered_shortcuts() {
  ShortcutDouble& s = shortcuts();
  std::lock_guard lock(s.mutex);
  return s.registered;
}

void refuse_shortcut(const Shortcut& shortcut, std::optional<std::string> error) {
  ShortcutDouble& s = shortcuts();
  std::lock_guard lock(s.mutex);
  if (error) {
    s.refusals[shortcut] = *error;
  } else {
    s.refusals.erase(shortcut);
  }
}

void reset_key_hook() {
  HookDouble& h = hook();
  std::lock_guard lock(h.mutex);
  h.install_error.reset();
  for (auto& key : h.down) key.store(false);
}

void fail_key_hook_install(std::optional<std::string> error) {
  HookDouble& h = hook();
  std::lock_guard lock(h.mutex);
  h.install_error = std::move(error);
}

bool wait_for_key_hook() {
  HookDouble& h = hook();
  std::unique_lock lock(h.mutex);
  return h.changed.wait_for(lock, std::chrono::seconds(10), [&] { return h.handler != nullptr; });
}

void stop_key_hook() {
  HookDouble& h = hook();
  std::unique_lock lock(h.mutex);
  if (h.handler == nullptr) return;
  h.stop = true;
  h.changed.notify_all();
  h.changed.wait(lock, [&] { return h.handler == nullptr; });
}

bool push_key_event(KeyEvent event) {
  HookDouble& h = hook();
  if (event.virtual_key < h.down.size()) h.down[event.virtual_key].store(event.down);
  KeyEventHandler handler;
  {
    std::lock_guard lock(h.mutex);
    handler = h.handler;
  }
  if (handler == nullptr) return false;
  handler(event);
  return true;
}

}  // namespace fake
}  // namespace kavel::platform
