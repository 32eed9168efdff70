#include "core/fault.h"

#include <fmt/format.h>

#include <algorithm>

#include "os/process.h"

namespace kavel {
namespace {

constexpr int kMaxFrames = 128;

// The first capture loads the unwinder, which allocates; doing that once at start-up keeps later
// calls from a signal handler free of allocation.
const bool g_unwinder_loaded = [] {
  void* frame = nullptr;
  os::capture_stack_frames(&frame, 1);
  return true;
}();

}  // namespace

std::vector<std::string> Backtrace::lines() const {
  std::vector<std::string> out = os::describe_stack_frames(frames.data(), static_cast<int>(frames.size()));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = fmt::format("{:>4}: {}", i, out[i]);
  return out;
}

Backtrace capture_backtrace(int skip_frames) {
  void* raw[kMaxFrames];
  const int count = os::capture_stack_frames(raw, kMaxFrames);
  const int skip = std::min(count, 1 + std::max(skip_frames, 0));  // 1: this function
  return Backtrace{std::vector<void*>(raw + skip, raw + count)};
}

std::vector<std::string> current_backtrace_lines() { return capture_backtrace(1).lines(); }

void write_backtrace_to_fd(int fd) noexcept {
  void* raw[kMaxFrames];
  const int count = os::capture_stack_frames(raw, kMaxFrames);
  os::write_stack_frames(fd, raw, count);
}

std::string format_source_location(const std::source_location& where) {
  return fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column());
}

Fault::Fault(const std::string& reason, std::source_location where)
    : std::runtime_error(reason), where_(where), backtrace_(capture_backtrace(1)) {}

void throw_fault(const std::string& reason, std::source_location where) { throw Fault(reason, where); }

}  // namespace kavel
