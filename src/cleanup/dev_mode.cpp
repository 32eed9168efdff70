#include "cleanup/internal/dev_mode.h"

#include <algorithm>

#include "core/unicode.h"

namespace kavel {

bool is_dev_tool_executable(std::string_view exe_name) {
  const std::string lower = to_lower(exe_name);
  return std::ranges::any_of(DEV_TOOL_EXECUTABLES,
                             [&](std::string_view entry) { return lower.find(entry) != std::string::npos; });
}

bool detect_dev_mode(bool dev_mode_enabled, bool dev_mode_auto_detect,
                     const std::function<std::optional<std::string>()>& foreground_exe_name) {
  bool detected = false;
  if (dev_mode_auto_detect) {
    const std::optional<std::string> name = foreground_exe_name();
    detected = name && is_dev_tool_executable(*name);
  }
  return dev_mode_enabled || detected;
}

}  // namespace kavel
