#include "platform/foreground.h"

#include <mutex>
#include <utility>

#include "platform/fake/control.h"

namespace kavel::platform {
namespace {

std::mutex foreground_mutex;
std::optional<ForegroundProcess> process;
std::optional<std::string> title;
std::optional<ForegroundWindow> window;
Elevation target_elevation = Elevation::NotElevated;
bool own_elevated = false;
std::uint32_t own_pid = 4242;
bool exe_extension = true;
std::vector<PresetPrograms> presets;

}  // namespace

bool program_names_have_exe_extension() {
  std::lock_guard lock(foreground_mutex);
  return exe_extension;
}

std::vector<PresetPrograms> preset_programs() {
  std::lock_guard lock(foreground_mutex);
  return presets;
}

std::optional<ForegroundProcess> foreground_process() {
  std::lock_guard lock(foreground_mutex);
  return process;
}

std::optional<std::string> foreground_window_title() {
  std::lock_guard lock(foreground_mutex);
  return title;
}

std::optional<ForegroundWindow> foreground_window() {
  std::lock_guard lock(foreground_mutex);
  return window;
}

Elevation process_elevated(std::uint32_t) {
  std::lock_guard lock(foreground_mutex);
  return target_elevation;
}

bool this_process_elevated() {
  std::lock_guard lock(foreground_mutex);
  return own_elevated;
}

std::uint32_t this_process_id() {
  std::lock_guard lock(foreground_mutex);
  return own_pid;
}

namespace fake {

void reset_foreground() {
  std::lock_guard lock(foreground_mutex);
  process.reset();
  title.reset();
  window.reset();
  target_elevation = Elevation::NotElevated;
  own_elevated = false;
  own_pid = 4242;
  exe_extension = true;
  presets.clear();
}

void set_program_names_have_exe_extension(bool has) {
  std::lock_guard lock(foreground_mutex);
  exe_extension = has;
}

void set_preset_programs(std::vector<PresetPrograms> value) {
  std::lock_guard lock(foreground_mutex);
  presets = std::move(value);
}

void set_foreground_window(std::optional<ForegroundWindow> value) {
  std::lock_guard lock(foreground_mutex);
  window = value;
}

void set_process_elevation(Elevation elevation) {
  std::lock_guard lock(foreground_mutex);
  target_elevation = elevation;
}

void set_this_process_elevated(bool elevated) {
  std::lock_guard lock(foreground_mutex);
  own_elevated = elevated;
}

void set_this_process_id(std::uint32_t pid) {
  std::lock_guard lock(foreground_mutex);
  own_pid = pid;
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
