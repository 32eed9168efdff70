#include "settings/file_io.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/unicode.h"

namespace kavel {
namespace fs = std::filesystem;

namespace {

// The system's text for the error of the last failed file operation. Streams leave errno as the
// system set it; a failure that did not set it is reported as an I/O error.
std::string last_error_text() { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()).message(); }

std::string error_text(std::errc error) { return std::make_error_code(error).message(); }

// A file without any write permission is one the user protected; replacing it by a rename would
// bypass that, so it is refused like an in-place truncation would be.
bool is_write_protected(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return false;
  constexpr auto any_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return (status.permissions() & any_write) == fs::perms::none;
}

std::expected<void, FileWriteError> write_temporary(const fs::path& temporary, std::string_view text) {
  errno = 0;
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(FileWriteError{FileWriteStep::Create, last_error_text()});
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return std::unexpected(FileWriteError{FileWriteStep::Write, last_error_text()});
  return {};
}

std::mutex& atomic_write_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::expected<std::string, FileReadError> read_text_file(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    return std::unexpected(FileReadError{FileReadErrorKind::NotFound, error_text(std::errc::no_such_file_or_directory)});
  }
  if (ec) return std::unexpected(FileReadError{FileReadErrorKind::Failed, ec.message()});
  if (fs::is_directory(status)) {
    return std::unexpected(FileReadError{FileReadErrorKind::Failed, error_text(std::errc::is_a_directory)});
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(FileReadError{FileReadErrorKind::Failed, last_error_text()});
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected(FileReadError{FileReadErrorKind::Failed, last_error_text()});
  if (!is_valid_utf8(text)) {
    return std::unexpected(FileReadError{FileReadErrorKind::Failed, "stream did not contain valid UTF-8"});
  }
  return text;
}

std::expected<void, FileWriteError> write_file_atomically(const fs::path& path, std::string_view text) {
  std::lock_guard lock(atomic_write_mutex());
  if (is_write_protected(path)) {
    return std::unexpected(FileWriteError{FileWriteStep::Create, error_text(std::errc::permission_denied)});
  }
  fs::path temporary = path;
  temporary += ".tmp";
  auto written = write_temporary(temporary, text);
  std::error_code ec;
  if (written) {
    fs::rename(temporary, path, ec);
    if (!ec) return {};
    written = std::unexpected(FileWriteError{FileWriteStep::Write, ec.message()});
  }
  fs::remove(temporary, ec);
  return written;
}

std::expected<fs::path, std::string> move_file_aside(const fs::path& path) {
  const std::string base = fmt::format("{}.unreadable-{}", path.stem().string(), unix_millis_now());
  std::error_code ec;
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string suffix = attempt == 1 ? "" : fmt::format("-{}", attempt);
    const fs::path aside = path.parent_path() / (base + suffix + path.extension().string());
    if (fs::exists(aside, ec) || ec) continue;
    fs::rename(path, aside, ec);
    if (ec) return std::unexpected(ec.message());
    return aside;
  }
  return std::unexpected("no free name to keep the file under");
}

}  // namespace kavel
