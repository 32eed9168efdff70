#pragma once
// The fatal-fault half of the crash hook: a handler for the faults the platform layer catches
// (invalid memory access, abort, bus error, illegal instruction, arithmetic error) that writes
// the crash report with fault-safe calls only; the fault then goes on to the handler that was
// installed before.
#include <filesystem>
#include <optional>

namespace kavel::crash_detail {

// The folders are fixed here, since a signal handler can neither read the environment safely nor
// allocate. Installs an alternate signal stack for the calling thread.
void install_fatal_signal_handlers(const std::filesystem::path& log_folder,
                                   const std::optional<std::filesystem::path>& second_folder);

// Hands SIGABRT back to the handler installed before, so an abort after a report already written
// (std::terminate) does not write a second one.
void release_abort_handler() noexcept;

}  // namespace kavel::crash_detail
