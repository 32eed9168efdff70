#include "crash/report_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace kavel::crash_detail {

void make_directories(const char* path) noexcept {
  char buffer[PATH_MAX];
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof buffer) return;
  std::memcpy(buffer, path, length + 1);
  for (std::size_t i = 1; i <= length; ++i) {
    if (buffer[i] != '/' && buffer[i] != '\0') continue;
    const char kept = buffer[i];
    buffer[i] = '\0';
    ::mkdir(buffer, 0755);  // EEXIST and the rest: the write that follows tells
    buffer[i] = kept;
  }
}

bool write_all(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool write_whole_file(const char* path, const char* data, std::size_t size) noexcept {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool ok = write_all(fd, data, size);
  return ::close(fd) == 0 && ok;
}

}  // namespace kavel::crash_detail
