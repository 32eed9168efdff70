#include "cleanup/internal/patterns.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

namespace kavel {
namespace {

struct PatternEntry {
  std::string_view name;
  std::string_view text;
};

constexpr std::array<PatternEntry, kCleanupPatternCount> kPatterns = {{
#define KAVEL_CLEANUP_PATTERN(name, text) {#name, text},
#include "cleanup/internal/pattern_table.inc"
#undef KAVEL_CLEANUP_PATTERN
}};

// One slot per name. The compiled pattern is never freed, so a detached thread may still use it
// while the process exits.
struct PatternSlot {
  std::atomic<const Regex*> compiled{nullptr};
  std::mutex compiling;
};

constinit std::array<PatternSlot, kCleanupPatternCount> g_slots{};

const Regex& compile_slot(PatternSlot& slot, const PatternEntry& entry) {
  std::lock_guard lock(slot.compiling);
  if (const Regex* done = slot.compiled.load(std::memory_order_acquire)) return *done;
  auto re = regex_compile(entry.text, entry.name);
  if (!re) throw std::logic_error(fmt::format("valid regex: {}: {}", entry.name, re.error()));
  const Regex* done = new Regex(std::move(*re));
  slot.compiled.store(done, std::memory_order_release);
  return *done;
}

// Patterns built from user lists grow with every edit of those lists; past this many distinct
// texts the cache starts over rather than grow without end.
constexpr std::size_t kRuntimeCacheLimit = 4096;

struct RuntimeCache {
  std::mutex mutex;
  std::map<std::string, std::expected<Regex, std::string>, std::less<>> entries;
};

RuntimeCache& runtime_cache() {
  static RuntimeCache* const cache = new RuntimeCache;  // never destroyed: see PatternSlot
  return *cache;
}

}  // namespace

const Regex& cleanup_pattern(CleanupPattern id) {
  const auto index = static_cast<std::size_t>(id);
  PatternSlot& slot = g_slots[index];
  if (const Regex* done = slot.compiled.load(std::memory_order_acquire)) return *done;
  return compile_slot(slot, kPatterns[index]);
}

std::string_view cleanup_pattern_name(CleanupPattern id) { return kPatterns[static_cast<std::size_t>(id)].name; }

std::string_view cleanup_pattern_text(CleanupPattern id) { return kPatterns[static_cast<std::size_t>(id)].text; }

std::expected<Regex, std::string> runtime_cleanup_pattern(std::string_view pattern_text) {
  RuntimeCache& cache = runtime_cache();
  std::lock_guard lock(cache.mutex);
  if (auto found = cache.entries.find(pattern_text); found != cache.entries.end()) return found->second;
  if (cache.entries.size() >= kRuntimeCacheLimit) cache.entries.clear();
  auto compiled = regex_compile(pattern_text);
  cache.entries.emplace(std::string(pattern_text), compiled);
  return compiled;
}

}  // namespace kavel
