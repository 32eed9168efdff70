#include "platform/autostart.h"

#include <mutex>
#include <optional>
#include <utility>

#include "platform/fake/control.h"

namespace kavel::platform {
namespace {

std::mutex autostart_mutex;
bool registered = false;
std::optional<std::string> failure;

}  // namespace

std::expected<void, std::string> enable_launch_at_login() {
  std::lock_guard lock(autostart_mutex);
  if (failure) return std::unexpected(*failure);
  registered = true;
  return {};
}

std::expected<void, std::string> disable_launch_at_login() {
  std::lock_guard lock(autostart_mutex);
  if (failure) return std::unexpected(*failure);
  registered = false;
  return {};
}

std::expected<bool, std::string> is_launch_at_login_enabled() {
  std::lock_guard lock(autostart_mutex);
  if (failure) return std::unexpected(*failure);
  return registered;
}

namespace fake {

void reset_autostart() {
  std::lock_guard lock(autostart_mutex);
  registered = false;
  failure.reset();
}

void set_launch_at_login_registered(bool value) {
  std::lock_guard lock(autostart_mutex);
  registered = value;
}

bool launch_at_login_registered() {
  std::lock_guard lock(autostart_mutex);
  return registered;
}

void fail_launch_at_login(std::optional<std::string> error) {
  std::lock_guard lock(autostart_mutex);
  failure = std::move(error);
}

}  // namespace fake
}  // namespace kavel::platform
