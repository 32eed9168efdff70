#pragma once
// Process memory and processor queries used to size and report the speech engines.
#include <cstdint>
#include <optional>

namespace kavel::platform {

// The resident working set of this process in bytes; none when the system will not say.
std::optional<std::uint64_t> process_working_set_bytes();

// Hands memory the process no longer uses back to the system (failures are ignored).
void empty_process_working_set();

// The number of physical processor cores; none when the topology cannot be read.
std::optional<unsigned> physical_core_count();

// The number of logical processors the system reports (at least 1).
unsigned logical_processor_count();

}  // namespace kavel::platform
