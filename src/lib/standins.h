#pragma once
// Stand-ins for services of modules that are not built yet. Each keeps the name and the contract
// of the operation it stands for and goes when the owning module arrives.
namespace kavel {

// The low-level keyboard hook's message loop ("kavel-ll-keyboard-hook"); returns at once.
void keyboard_hook_thread();

}  // namespace kavel
