#pragma once
// Queries of the window that has the keyboard focus. Each one finds nothing when there is no
// such window or the system will not tell (no process id, a process of another user ...).
// Texts are UTF-8; invalid sequences from the system are replaced by U+FFFD.
#include <optional>
#include <string>

namespace kavel::platform {

struct ForegroundProcess {
  std::string path;       // full path of the process image
  std::string file_name;  // its last component, case kept (never empty)
};

std::optional<ForegroundProcess> foreground_process();

// The window's title as the system reports it (not trimmed); none when absent or empty.
std::optional<std::string> foreground_window_title();

}  // namespace kavel::platform
