#pragma once
// Small text and environment helpers shared by the Linux layer.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavel::platform::linux_layer {

// The variable's value when it is set (possibly empty).
std::optional<std::string> env_value(const char* name);

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; none when no home folder is
// known.
std::optional<std::filesystem::path> xdg_config_home();

}  // namespace kavel::platform::linux_layer
