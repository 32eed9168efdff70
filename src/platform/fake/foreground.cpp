#include "platform/foreground.h"

#include <mutex>
#include <utility>

#include "platform/fake/control.h"

namespace kavel::platform {
namespace {

std::mutex foreground_mutex;
std::optional<ForegroundProcess> process;
std::optional<std::string> title;

}  // namespace

std::optional<ForegroundProcess> foreground_process() {
  std::lock_guard lock(foreground_mutex);
  return process;
}

std::optional<std::string> foreground_window_title() {
  std::lock_guard lock(foreground_mutex);
  return title;
}

namespace fake {

void reset_foreground() {
  std::lock_guard lock(foreground_mutex);
  process.reset();
  title.reset();
}

void set_foreground_process(std::optional<ForegroundProcess> value) {
  std::lock_guard lock(foreground_mutex);
  process = std::move(value);
}

void set_foreground_window_title(std::optional<std::string> value) {
  std::lock_guard lock(foreground_mutex);
  title = std::move(value);
}

}  // namespace fake
}  // namespace kavel::platform
