#pragma once
// File helpers of the crash hook. Both are async-signal-safe (plain system calls on caller
// buffers), so the fatal-signal path and the exception path share them.
#include <cstddef>

namespace kavel::crash_detail {

// Creates `path` and every missing parent folder; failures are ignored.
void make_directories(const char* path) noexcept;

// Creates or truncates `path` and writes all `size` bytes, resuming interrupted writes. A failure
// abandons the file; returns whether every byte was written.
bool write_whole_file(const char* path, const char* data, std::size_t size) noexcept;

// Writes all bytes to `fd`, resuming interrupted and partial writes.
bool write_all(int fd, const char* data, std::size_t size) noexcept;

}  // namespace kavel::crash_detail
