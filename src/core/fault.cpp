#include "core/fault.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>

namespace kavel {
namespace {

constexpr int kMaxFrames = 128;

// backtrace() loads the unwinder on its first call, which allocates; doing that once at start-up
// keeps later calls from a signal handler free of allocation.
const bool g_unwinder_loaded = [] {
  void* frame = nullptr;
  ::backtrace(&frame, 1);
  return true;
}();

// "module(mangled+0x1f) [0x...]" with the mangled name made readable when it demangles.
std::string demangle_frame(const char* symbol) {
  std::string text(symbol);
  const auto open = text.find('(');
  const auto plus = text.find('+', open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return text;
  const std::string mangled = text.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                       &std::free);
  if (status != 0 || !readable) return text;
  return text.replace(open + 1, mangled.size(), readable.get());
}

}  // namespace

std::vector<std::string> Backtrace::lines() const {
  std::vector<std::string> out;
  if (frames.empty()) return out;
  std::unique_ptr<char*, decltype(&std::free)> symbols(
      ::backtrace_symbols(frames.data(), static_cast<int>(frames.size())), &std::free);
  out.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string frame = symbols ? demangle_frame(symbols.get()[i]) : fmt::format("[{}]", frames[i]);
    out.push_back(fmt::format("{:>4}: {}", i, frame));
  }
  return out;
}

Backtrace capture_backtrace(int skip_frames) {
  void* raw[kMaxFrames];
  const int count = ::backtrace(raw, kMaxFrames);
  const int skip = std::min(count, 1 + std::max(skip_frames, 0));  // 1: this function
  return Backtrace{std::vector<void*>(raw + skip, raw + count)};
}

std::vector<std::string> current_backtrace_lines() { return capture_backtrace(1).lines(); }

void write_backtrace_to_fd(int fd) noexcept {
  void* raw[kMaxFrames];
  const int count = ::backtrace(raw, kMaxFrames);
  ::backtrace_symbols_fd(raw, count, fd);
}

std::string format_source_location(const std::source_location& where) {
  return fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column());
}

Fault::Fault(const std::string& reason, std::source_location where)
    : std::runtime_error(reason), where_(where), backtrace_(capture_backtrace(1)) {}

void throw_fault(const std::string& reason, std::source_location where) { throw Fault(reason, where); }

}  // namespace kavel
