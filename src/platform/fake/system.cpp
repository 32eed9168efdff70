#include "platform/system.h"

#include <mutex>

#include "platform/fake/control.h"

namespace kavel::platform {
namespace {

constexpr std::uint64_t kInitialWorkingSet = 123ull * 1024 * 1024 + 512 * 1024;

std::mutex system_mutex;
std::optional<std::uint64_t> working_set = kInitialWorkingSet;
std::optional<unsigned> physical_cores = 4;
unsigned logical_processors = 8;
std::size_t empty_calls = 0;

}  // namespace

std::optional<std::uint64_t> process_working_set_bytes() {
  std::lock_guard lock(system_mutex);
  return working_set;
}

void empty_process_working_set() {
  std::lock_guard lock(system_mutex);
  ++empty_calls;
}

std::optional<unsigned> physical_core_count() {
  std::lock_guard lock(system_mutex);
  return physical_cores;
}

unsigned logical_processor_count() {
  std::lock_guard lock(system_mutex);
  return logical_processors;
}

namespace fake {

void reset_system() {
  std::lock_guard lock(system_mutex);
  working_set = kInitialWorkingSet;
  physical_cores = 4;
  logical_processors = 8;
  empty_calls = 0;
}

void set_working_set_bytes(std::optional<std::uint64_t> bytes) {
  std::lock_guard lock(system_mutex);
  working_set = bytes;
}

std::size_t empty_working_set_count() {
  std::lock_guard lock(system_mutex);
  return empty_calls;
}

void set_processor_counts(std::optional<unsigned> physical, unsigned logical) {
  std::lock_guard lock(system_mutex);
  physical_cores = physical;
  logical_processors = logical;
}

}  // namespace fake
}  // namespace kavel::platform
