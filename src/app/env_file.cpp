#include "app/internal/env_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/unicode.h"

namespace kavel {
namespace {

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '.'; }
bool is_reference_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

constexpr std::size_t kMaxValueBytes = 64 * 1024;

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_blanks(std::string_view text) {
  text = skip_blanks(text);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads one line of the file; nullopt when it does not parse.
class LineParser {
 public:
  LineParser(std::string_view line, const EnvLookup& lookup, const std::vector<EnvEntry>& earlier)
      : rest_(line), lookup_(lookup), earlier_(earlier) {}

  std::optional<EnvEntry> entry() {
    rest_ = skip_blanks(rest_);
    if (rest_.starts_with("export") && rest_.size() > 6 && is_blank(rest_[6])) rest_ = skip_blanks(rest_.substr(6));
    EnvEntry entry;
    if (rest_.empty() || !is_name_start(rest_.front())) return std::nullopt;
    while (!rest_.empty() && is_name_char(rest_.front())) {
      entry.name += rest_.front();
      rest_.remove_prefix(1);
    }
    rest_ = skip_blanks(rest_);
    if (rest_.empty() || rest_.front() != '=') return std::nullopt;
    rest_ = skip_blanks(rest_.substr(1));
    auto value = read_value();
    if (!value) return std::nullopt;
    entry.value = std::move(*value);
    return entry;
  }

 private:
  std::optional<std::string> read_value() {
    if (!rest_.empty() && rest_.front() == '\'') return read_single_quoted();
    if (!rest_.empty() && rest_.front() == '"') return read_double_quoted();
    return read_bare();
  }

  std::optional<std::string> read_single_quoted() {
    const auto close = rest_.find('\'', 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string value(rest_.substr(1, close - 1));
    rest_.remove_prefix(close + 1);
    return only_comment_follows() ? std::optional(value) : std::nullopt;
  }

  std::optional<std::string> read_double_quoted() {
    std::string value;
    std::size_t i = 1;
    while (i < rest_.size() && rest_[i] != '"') {
      if (rest_[i] == '\\') {
        if (i + 1 >= rest_.size()) return std::nullopt;
        value += unescape(rest_[i + 1]);
        i += 2;
      } else if (rest_[i] == '$') {
        if (!expand(i, value)) return std::nullopt;
      } else {
        value += rest_[i++];
      }
    }
    if (i >= rest_.size()) return std::nullopt;
    rest_.remove_prefix(i + 1);
    return only_comment_follows() ? std::optional(value) : std::nullopt;
  }

  std::optional<std::string> read_bare() {
    std::string value;
    std::size_t i = 0;
    while (i < rest_.size()) {
      const char c = rest_[i];
      if (c == '#' && (i == 0 || is_blank(rest_[i - 1]))) break;
      if (c == '"' || c == '\'') return std::nullopt;
      if (c == '\\') {
        if (i + 1 >= rest_.size()) return std::nullopt;
        value += rest_[i + 1];
        i += 2;
      } else if (c == '$') {
        if (!expand(i, value)) return std::nullopt;
      } else {
        value += c;
        ++i;
      }
    }
    return std::string(trim_blanks(value));
  }

  static std::string unescape(char c) {
    switch (c) {
      case 'n': return "\n";
      case 'r': return "\r";
      case 't': return "\t";
      default: return std::string(1, c);  // \\ \" \$ and the rest stand for themselves
    }
  }

  // Expands the reference at rest_[i] ('$') into `out` and moves `i` past it.
  bool expand(std::size_t& i, std::string& out) {
    std::string name;
    std::size_t end = i + 1;
    if (end < rest_.size() && rest_[end] == '{') {
      const auto close = rest_.find('}', end);
      if (close == std::string_view::npos) return false;
      name = rest_.substr(end + 1, close - end - 1);
      end = close + 1;
    } else {
      while (end < rest_.size() && is_reference_char(rest_[end])) name += rest_[end++];
      if (name.empty()) {  // a lone "$" is itself
        out += '$';
        i = end;
        return true;
      }
    }
    // References double a value with every line that repeats them: a few dozen lines would
    // otherwise build gigabytes, so an over-long value makes its line unreadable.
    const std::string value = resolve(name);
    if (out.size() + value.size() > kMaxValueBytes) return false;
    out += value;
    i = end;
    return true;
  }

  std::string resolve(const std::string& name) const {
    if (auto value = lookup_(name)) return *value;
    for (auto it = earlier_.rbegin(); it != earlier_.rend(); ++it) {
      if (it->name == name) return it->value;
    }
    return {};
  }

  bool only_comment_follows() {
    const auto after = skip_blanks(rest_);
    return after.empty() || after.front() == '#';
  }

  std::string_view rest_;
  const EnvLookup& lookup_;
  const std::vector<EnvEntry>& earlier_;
};

}  // namespace

EnvFileContents parse_env_text(std::string_view text, const EnvLookup& lookup) {
  EnvFileContents contents;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!is_valid_utf8(line)) {
      contents.bad_line = line_number;
      break;
    }
    const auto content = skip_blanks(line);
    if (content.empty() || content.front() == '#') continue;
    auto entry = LineParser(line, lookup, contents.entries).entry();
    if (!entry) {
      contents.bad_line = line_number;
      break;
    }
    contents.entries.push_back(std::move(*entry));
  }
  return contents;
}

std::optional<std::filesystem::path> find_env_file(const std::filesystem::path& start) {
  for (std::filesystem::path folder = start;; folder = folder.parent_path()) {
    const auto candidate = folder / ".env";
    std::error_code error;
    const auto status = std::filesystem::status(candidate, error);
    if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) return candidate;
    if (folder == folder.parent_path()) return std::nullopt;
  }
}

std::size_t load_env_file() {
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  if (error) return 0;
  const auto path = find_env_file(cwd);
  if (!path) return 0;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return 0;
  std::stringstream text;
  text << in.rdbuf();
  const auto lookup = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  std::size_t set = 0;
  for (const auto& entry : parse_env_text(text.str(), lookup).entries) {
    if (std::getenv(entry.name.c_str()) != nullptr) continue;
    if (::setenv(entry.name.c_str(), entry.value.c_str(), 0) == 0) ++set;
  }
  return set;
}

}  // namespace kavel
