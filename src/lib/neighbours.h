#pragma once
// Stand-ins for the services of the modules that are not linked into the shell yet (keyboard
// hook). Each keeps the name and the contract of the operation it stands for and is dropped when
// the owning module arrives: the set-up hook then includes that module's header instead.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavel {

// Registers the capture state (AudioState).
void register_shared_states();
void keyboard_hook_thread();

}  // namespace kavel
