#include "core/file_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/unicode.h"
#include "os/files.h"

namespace kavel {
namespace fs = std::filesystem;

namespace {

// The system's text for the error of the last failed file operation. Streams leave errno as the
// system set it; a failure that did not set it is reported as an I/O error.
std::string last_error_text() { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()).message(); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads at most `limit` bytes and one more, so that a file past the limit is told apart.
std::expected<std::string, std::string> read_up_to(std::FILE* file, std::size_t limit) {
  std::string text;
  char buffer[64 * 1024];
  while (text.size() <= limit) {
    errno = 0;
    const std::size_t read = std::fread(buffer, 1, sizeof buffer, file);
    text.append(buffer, read);
    if (read < sizeof buffer) {
      if (std::ferror(file)) return std::unexpected(last_error_text());
      break;
    }
  }
  if (text.size() > limit) return std::unexpected(fmt::format("file is larger than {} MiB", limit >> 20));
  return text;
}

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

std::expected<void, FileWriteError> write_whole(std::FILE* file, std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool flushed = std::fflush(file) == 0;
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && flushed && closed) return {};
  if (write_errno != 0) errno = write_errno;
  return std::unexpected(FileWriteError{FileWriteStep::Write, last_error_text()});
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
  // Only a regular file is read, and only up to the limit: a pipe or a device under the name
  // (a link to /dev/zero, say) would otherwise hang the reader or fill the memory.
  auto opened = os::open_regular_file(path);
  if (!opened) return std::unexpected(FileReadError{FileReadErrorKind::Failed, std::move(opened.error())});
  const File file(*opened);
  auto read = read_up_to(file.get(), kTextFileReadLimit);
  if (!read) return std::unexpected(FileReadError{FileReadErrorKind::Failed, std::move(read.error())});
  std::string text = std::move(*read);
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
  // A new file under a name no one else chose: an existing temporary file, or a link planted
  // under its name, is never written through.
  auto temporary = os::create_new_file(path.string() + ".", ".tmp");
  if (!temporary) return std::unexpected(FileWriteError{FileWriteStep::Create, std::move(temporary.error())});
  auto written = write_whole(temporary->file, text);
  std::error_code ec;
  if (written) {
    fs::rename(temporary->path, path, ec);
    if (!ec) return {};
    written = std::unexpected(FileWriteError{FileWriteStep::Write, ec.message()});
  }
  fs::remove(temporary->path, ec);
  return written;
}

namespace {

// "<name>.<8 lowercase hex digits>.tmp", as os::create_new_file names a temporary file.
bool is_temporary_file_of(std::string_view file_name, std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  constexpr std::size_t kRandomDigits = 8;
  if (file_name.size() != name.size() + 1 + kRandomDigits + kSuffix.size()) return false;
  if (!file_name.starts_with(name) || file_name[name.size()] != '.' || !file_name.ends_with(kSuffix)) return false;
  const std::string_view random = file_name.substr(name.size() + 1, kRandomDigits);
  return std::ranges::all_of(random, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::size_t remove_stale_temporary_files(const fs::path& folder, std::span<const std::string_view> names) {
  std::error_code ec;
  std::size_t removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file_name = it->path().filename().string();
    const bool ours = std::ranges::any_of(names, [&](std::string_view name) { return is_temporary_file_of(file_name, name); });
    std::error_code kind_error;
    if (!ours || !it->is_regular_file(kind_error) || it->is_symlink(kind_error)) continue;
    std::error_code remove_error;
    if (fs::remove(it->path(), remove_error)) ++removed;
  }
  return removed;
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
