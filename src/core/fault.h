#pragma once
// Faults that carry where they were raised. The throw site's location and call stack are gone
// once the stack unwinds, so a `Fault` captures both when it is constructed; the handler at a
// thread's entry (core/threads.h) passes them on to the crash report.
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavel {

// A call stack as raw return addresses, symbolised only when a report needs the text.
struct Backtrace {
  std::vector<void*> frames;

  // One line per frame, innermost first: index, module, demangled symbol and offset, address.
  std::vector<std::string> lines() const;
};

// The caller's call stack; `skip_frames` drops that many more innermost frames (the capture
// itself is never included).
Backtrace capture_backtrace(int skip_frames = 0);

// The caller's call stack as text lines (the same form as Backtrace::lines).
std::vector<std::string> current_backtrace_lines();

// Writes the caller's call stack to `fd`, one frame per line, without allocating: safe inside a
// fatal-signal handler.
void write_backtrace_to_fd(int fd) noexcept;

// "file:line:column", the file as it was compiled.
std::string format_source_location(const std::source_location& where);

class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& reason, std::source_location where = std::source_location::current());

  const std::source_location& where() const noexcept { return where_; }
  std::string location() const { return format_source_location(where_); }
  const Backtrace& backtrace() const noexcept { return backtrace_; }

 private:
  std::source_location where_;
  Backtrace backtrace_;
};

// Raises a `Fault` at the caller's location.
[[noreturn]] void throw_fault(const std::string& reason, std::source_location where = std::source_location::current());

}  // namespace kavel
