#include "cleanup/internal/utilities.h"

#include <atomic>
#include <chrono>

#include "cleanup/internal/patterns.h"
#include "core/clock.h"
#include "core/unicode.h"

namespace kavel {
namespace {

std::atomic<std::uint64_t> g_uuid_call_counter{1};

std::string_view without_trailing_full_stops(std::string_view text) {
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

// Nanoseconds since 1970 in 100 ns steps (the precision of the clock the identifiers were
// designed around); a time before 1970 counts as 0.
unsigned __int128 nanoseconds_since_epoch() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  const auto ticks = std::chrono::duration_cast<Ticks>(wall_now().time_since_epoch()).count();
  if (ticks <= 0) return 0;
  return static_cast<unsigned __int128>(ticks) * 100u;
}

// Knuth's MMIX linear congruential step; each step yields bits 32-39 of the new state.
std::uint8_t next_byte(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<std::uint8_t>(state >> 32);
}

void fill_stream(std::uint8_t* bytes, std::uint64_t state) {
  for (int i = 0; i < 8; ++i) bytes[i] = next_byte(state);
}

std::vector<std::string> map_words(const std::vector<std::string>& words, std::string (*map)(std::string_view)) {
  std::vector<std::string> mapped;
  mapped.reserve(words.size());
  for (const auto& word : words) mapped.push_back(map(word));
  return mapped;
}

}  // namespace

std::vector<std::string> split_table_cells(std::string_view row, std::size_t row_position) {
  std::vector<std::string> cells;
  for (std::string_view piece : regex_split(cleanup_pattern(CleanupPattern::RE_TABLE_03), row)) {
    const std::string_view cell = trim(without_trailing_full_stops(trim(piece)));
    if (cell.empty()) continue;
    cells.push_back(row_position == 0 ? upper_first(cell) : std::string(cell));
  }
  return cells;
}

std::vector<std::string> lowercase_words(const std::vector<std::string>& words) { return map_words(words, to_lower); }

std::vector<std::string> uppercase_words(const std::vector<std::string>& words) { return map_words(words, to_upper); }

std::string random_uuid_v4() {
  const std::uint64_t n = g_uuid_call_counter.fetch_add(1, std::memory_order_relaxed);
  const unsigned __int128 t = nanoseconds_since_epoch();
  const auto lo = static_cast<std::uint64_t>(t);
  const auto hi = static_cast<std::uint64_t>(t >> 64);

  std::uint8_t bytes[16];
  fill_stream(bytes, lo ^ 0x9E3779B97F4A7C15ULL ^ (n << 17));
  fill_stream(bytes + 8, hi ^ 0xBF58476D1CE4E5B9ULL ^ (n >> 23));
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10

  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

void set_uuid_call_counter(std::uint64_t next) { g_uuid_call_counter.store(next, std::memory_order_relaxed); }

}  // namespace kavel
