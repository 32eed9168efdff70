#pragma once
// Small routines shared by the spoken-word stages: table cells, word case lists, UUID text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

// The cells of one spoken table row, split at the spoken word "column" / "next column". Each
// cell is trimmed, loses its trailing full stops and is dropped when empty. Only the header row
// (position 0) gets its first character upper-cased; data rows keep the words as spoken.
std::vector<std::string> split_table_cells(std::string_view row, std::size_t row_position);

// Full Unicode case mappings of each word, same count and order.
std::vector<std::string> lowercase_words(const std::vector<std::string>& words);
std::vector<std::string> uppercase_words(const std::vector<std::string>& words);

// A version-4 UUID in its 36-character text form, mixed from the wall clock (core/clock.h) and
// a process-wide call counter. Every call gives a different value; not a cryptographic source.
std::string random_uuid_v4();

// Sets the value the next random_uuid_v4 call takes from the call counter (starts at 1), so a
// test can reproduce an exact identifier together with a fixed clock.
void set_uuid_call_counter(std::uint64_t next);

}  // namespace kavel
