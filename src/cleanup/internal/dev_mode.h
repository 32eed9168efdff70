#pragma once
// Developer mode: dictation into a code editor or a terminal is cleaned for code (operators,
// no sentence capitals, no question marks).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cleanup/cleanup.h"

namespace kavel {

// Lower-case executable names of code editors and terminals, in the order they are tested.
inline constexpr std::array<std::string_view, 23> DEV_TOOL_EXECUTABLES = {
    "code.exe",        "cursor.exe",       "windsurf.exe",  "devenv.exe",          "idea64.exe",
    "pycharm64.exe",   "webstorm64.exe",   "clion64.exe",   "rider64.exe",         "goland64.exe",
    "rustrover64.exe", "sublime_text.exe", "notepad++.exe", "windowsterminal.exe", "powershell.exe",
    "pwsh.exe",        "cmd.exe",          "alacritty.exe", "wezterm-gui.exe",     "hyper.exe",
    "kitty.exe",       "warp.exe",         "zed.exe"};

// Developer mode for one transcript: on when the user switched it on, or when auto-detection is
// on and the foreground executable is a developer tool. `foreground_exe_name` is called only
// when auto-detection is on (it asks the system which program has the focus).
bool detect_dev_mode(bool dev_mode_enabled, bool dev_mode_auto_detect,
                     const std::function<std::optional<std::string>()>& foreground_exe_name);

}  // namespace kavel
