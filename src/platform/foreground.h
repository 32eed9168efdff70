#pragma once
// Queries of the window that has the keyboard focus. Each one finds nothing when there is no
// such window or the system will not tell (no process id, a process of another user ...).
// Texts are UTF-8; invalid sequences from the system are replaced by U+FFFD.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavel::platform {

struct ForegroundProcess {
  std::string path;       // full path of the process image
  std::string file_name;  // its last component, case kept (never empty)
};

std::optional<ForegroundProcess> foreground_process();

// Whether the system's program files carry the ".exe" extension in their names (Windows) or no
// extension at all (Linux: "code", not "code.exe").
bool program_names_have_exe_extension();

// This system's programs of the same kind as a built-in per-application preset (named by the
// preset's id): the names as foreground_process() reports them, or a part of them. Empty where
// the presets' own program names are this system's.
struct PresetPrograms {
  std::string id;                     // the preset's id, "preset-terminal"
  std::string name;                   // what the preset is called here, "Terminals"
  std::vector<std::string> programs;  // "gnome-terminal", "konsole", ...
};
std::vector<PresetPrograms> preset_programs();

// The window's title as the system reports it (not trimmed); none when absent or empty.
std::optional<std::string> foreground_window_title();

// The focused window and the id of the process that owns it (0 when the system does not say).
struct ForegroundWindow {
  std::uint64_t handle = 0;
  std::uint32_t pid = 0;
};
std::optional<ForegroundWindow> foreground_window();

// Whether a process runs with raised privileges. Input sent from an ordinary process to an
// elevated one is dropped, so "access denied" is told apart from other failures of the query:
// a process we may not even inspect is most likely elevated.
enum class Elevation { NotElevated, Elevated, AccessDenied, QueryFailed };
Elevation process_elevated(std::uint32_t pid);
bool this_process_elevated();
std::uint32_t this_process_id();

}  // namespace kavel::platform
