#include "platform/system.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace kavel::platform {

std::optional<std::uint64_t> process_working_set_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size_pages = 0, resident_pages = 0;
  if (!(statm >> size_pages >> resident_pages)) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  return resident_pages * static_cast<std::uint64_t>(page);
}

void empty_process_working_set() { ::malloc_trim(0); }

std::optional<unsigned> physical_core_count() {
  // A core is one (package, core id) pair among the online processors' topology entries.
  std::set<std::pair<std::string, std::string>> cores;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", ec)) {
    const auto topology = entry.path() / "topology";
    std::ifstream package(topology / "physical_package_id"), core(topology / "core_id");
    std::string package_id, core_id;
    if (package >> package_id && core >> core_id) cores.emplace(package_id, core_id);
  }
  if (cores.empty()) return std::nullopt;
  return static_cast<unsigned>(cores.size());
}

unsigned logical_processor_count() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace kavel::platform
