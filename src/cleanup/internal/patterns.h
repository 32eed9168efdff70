#pragma once
// The cleanup engine's named patterns and its cache for patterns built at run time.
//
// A named pattern is compiled on its first use, exactly once per process even when several
// threads ask at the same moment, and then shared read-only for the life of the process; later
// uses cost one atomic read. Stages that are switched off never compile their patterns.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/regex.h"

namespace kavel {

enum class CleanupPattern : std::uint16_t {
#define KAVEL_CLEANUP_PATTERN(name, text) name,
#include "cleanup/internal/pattern_table.inc"
#undef KAVEL_CLEANUP_PATTERN
};

inline constexpr std::size_t kCleanupPatternCount = [] {
  std::size_t count = 0;
#define KAVEL_CLEANUP_PATTERN(name, text) ++count;
#include "cleanup/internal/pattern_table.inc"
#undef KAVEL_CLEANUP_PATTERN
  return count;
}();

// The shared compiled pattern. A pattern that does not compile is a programming error: this
// throws std::logic_error("valid regex: <name>: <PCRE2's message>") and the next use tries again.
const Regex& cleanup_pattern(CleanupPattern id);

std::string_view cleanup_pattern_name(CleanupPattern id);
std::string_view cleanup_pattern_text(CleanupPattern id);

// Patterns built at run time (around a user's phrase or from a table row) are compiled once per
// distinct pattern text and then served from a process-wide cache; the result is the same as
// compiling the text anew. A text that does not compile gives the compile error (also cached).
std::expected<Regex, std::string> runtime_cleanup_pattern(std::string_view pattern_text);

}  // namespace kavel
