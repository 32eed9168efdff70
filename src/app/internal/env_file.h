#pragma once
// The ".env" file read at start-up: found in the working folder or the nearest parent folder that
// has one, and merged into the environment without overriding variables that are already set.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct EnvEntry {
  std::string name;
  std::string value;
};

struct EnvFileContents {
  std::vector<EnvEntry> entries;             // every entry before the first bad line
  std::optional<std::size_t> bad_line;       // 1-based number of the line that stopped the reading
};

// A variable's current value for expansion, or nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Parses ".env" text: blank lines and "#" comments are skipped; a line is `[export] NAME=VALUE`
// where VALUE is single-quoted (literal), double-quoted (backslash escapes) or bare (trimmed, a
// " #" starts a comment). $NAME and ${NAME} in double-quoted and bare values expand to `lookup`,
// else to an earlier entry of the same text, else to nothing. Reading stops at the first line
// that does not parse (or is not UTF-8).
EnvFileContents parse_env_text(std::string_view text, const EnvLookup& lookup);

// The ".env" to load: the first one, from `start` upward, that exists and is not a folder. An
// error other than "not found" while looking ends the search without a file.
std::optional<std::filesystem::path> find_env_file(const std::filesystem::path& start);

// Finds, reads and applies the file from the working folder; every failure is silent. Returns the
// number of variables it set.
std::size_t load_env_file();

}  // namespace kavel
