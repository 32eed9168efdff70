// The .env parser: whatever the text, the entries it keeps are well-formed, and the lines before
// the one that stopped it parse on their own to the same entries. The file is read whole,
// whatever its size; inputs run far past the 64 KiB bound of one value:
// libFuzzer: -max_len=1048576
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/unicode.h"
#include "fuzz/fuzz_check.h"
#include "app/internal/env_file.h"

namespace {

std::optional<std::string> fixed_environment(const std::string& name) {
  if (name == "HOME") return "/home/fuzz";
  return std::nullopt;
}

// The text up to (not including) line `line`, 1-based.
std::string_view lines_before(std::string_view text, std::size_t line) {
  std::size_t end = 0;
  for (std::size_t n = 1; n < line; ++n) {
    const auto newline = text.find('\n', end);
    if (newline == std::string_view::npos) return text;
    end = newline + 1;
  }
  return text.substr(0, end);
}

bool same_entries(const kavel::EnvFileContents& a, const kavel::EnvFileContents& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (a.entries[i].name != b.entries[i].name || a.entries[i].value != b.entries[i].value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto contents = kavel::parse_env_text(text, fixed_environment);
  for (const auto& entry : contents.entries) {
    kavel::fuzz::check(!entry.name.empty(), "entry names are not empty");
    kavel::fuzz::check(entry.name.find_first_of("= \t\r\n") == std::string::npos, "entry names are bare words");
    kavel::fuzz::check(kavel::is_valid_utf8(entry.value), "entry values are UTF-8");
  }
  if (contents.bad_line) {
    kavel::fuzz::check(*contents.bad_line >= 1, "line numbers count from 1");
    const auto before = kavel::parse_env_text(lines_before(text, *contents.bad_line), fixed_environment);
    kavel::fuzz::check(!before.bad_line.has_value(), "the lines before the bad one parse");
    kavel::fuzz::check(same_entries(before, contents), "the lines before the bad one give the same entries");
  }
  return 0;
}
