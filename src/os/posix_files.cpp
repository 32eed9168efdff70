#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "os/files.h"

namespace kavel::os {
namespace {

std::string system_error_text(int error) { return std::generic_category().message(error); }

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes over `fd`: a stream over it, or the fd closed and the system's error.
std::expected<std::FILE*, std::string> stream_over(int fd, const char* mode) {
  std::FILE* file = ::fdopen(fd, mode);
  if (file != nullptr) return file;
  const int error = errno;
  ::close(fd);
  return std::unexpected(system_error_text(error));
}

}  // namespace

std::expected<std::FILE*, std::string> open_regular_file(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever.
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(system_error_text(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(S_ISDIR(info.st_mode) ? system_error_text(EISDIR) : std::string("Not a regular file"));
  }
  // Reads of a regular file wait for the disk as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return stream_over(fd, "rb");
}

std::expected<NewFile, std::string> create_new_file(const std::string& prefix, std::string_view suffix) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char random_part[9];
    std::snprintf(random_part, sizeof random_part, "%08x", ::arc4random());
    std::string name = prefix + random_part;
    name.append(suffix);
    // O_EXCL refuses every existing name, a dangling link included; O_NOFOLLOW says so twice.
    const int fd = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(system_error_text(errno));
    }
    auto file = stream_over(fd, "wb");
    if (!file) {
      ::unlink(name.c_str());
      return std::unexpected(std::move(file.error()));
    }
    return NewFile{*file, std::move(name)};
  }
  return std::unexpected(system_error_text(EEXIST));
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace kavel::os
