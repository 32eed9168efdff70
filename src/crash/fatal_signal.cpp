#include "crash/internal/fatal_signal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/threads.h"
#include "os/process.h"

// Everything below that runs inside the handler uses only the fault-safe calls of the platform
// layer and writes into fixed buffers: no allocation, no locks, no stdio, no environment.
namespace kavel::crash_detail {
namespace {

using os::RawFile;

constexpr std::size_t kPathBytes = 4096;
constexpr const char* kRule = "================================================================================";

char g_log_folder[kPathBytes];
char g_second_folder[kPathBytes];  // empty: no second folder

// A bounded text builder over a fixed buffer; text past the end is cut.
class FixedText {
 public:
  FixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }

  FixedText& add(const char* text) {
    while (*text != '\0' && size_ + 1 < capacity_) buffer_[size_++] = *text++;
    buffer_[size_] = '\0';
    return *this;
  }
  FixedText& add_decimal(std::uint64_t value) {
    char digits[24];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    char text[24];
    for (std::size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return add(text);
  }
  FixedText& add_hex(std::uintptr_t value) {
    char text[2 + 2 * sizeof value + 1] = "0x";
    std::size_t n = 2;
    bool started = false;
    for (int shift = 8 * sizeof value - 4; shift >= 0; shift -= 4) {
      const unsigned digit = (value >> shift) & 0xF;
      if (digit == 0 && !started && shift != 0) continue;
      started = true;
      text[n++] = "0123456789abcdef"[digit];
    }
    text[n] = '\0';
    return add(text);
  }

  const char* c_str() const { return buffer_; }
  std::size_t size() const { return size_; }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// The stack at the fault, taken once so that every destination shows the same frames.
constexpr int kMaxFrames = 128;
void* g_frames[kMaxFrames];
int g_frame_count = 0;

// One destination: the report head, the backtrace, the closing rule.
void write_report(RawFile file, const FixedText& head) {
  os::write_raw(file, head.c_str(), head.size());
  os::write_stack_frames(file, g_frames, g_frame_count);
  os::write_raw(file, kRule, std::strlen(kRule));
  os::write_raw(file, "\n", 1);
}

void write_report_file(const char* folder, const char* name, const FixedText& head) {
  char path_buffer[kPathBytes + 64];
  FixedText path(path_buffer, sizeof path_buffer);
  path.add(folder).add("/").add(name);
  const RawFile file = os::open_raw_file(path.c_str());
  if (file == os::kInvalidRawFile) return;
  write_report(file, head);
  os::close_raw_file(file);
}

void write_all_reports(const os::FatalFault& fault) noexcept {
  const std::uint64_t timestamp = os::unix_seconds_raw();
  g_frame_count = os::capture_stack_frames(g_frames, kMaxFrames);
  static char head_buffer[8192];
  FixedText head(head_buffer, sizeof head_buffer);
  head.add(kRule).add("\nKAVEL CRASH REPORT\n").add(kRule).add("\nTimestamp (Unix): ").add_decimal(timestamp);
  head.add("\nApplication: Kavel Desktop Dictation (Windows x64)\nThread: ").add(current_thread_name_c_str());
  head.add("\nLocation: <unknown location> (pc ").add_hex(fault.program_counter).add(")");
  head.add("\nPanic Reason: fatal signal ").add(fault.description);
  if (fault.has_address) head.add(" at address ").add_hex(fault.address);
  head.add("\n\nBacktrace:\n");

  write_report(os::kRawStandardError, head);
  os::write_raw(os::kRawStandardError, "\n", 1);

  char name_buffer[64];
  FixedText name(name_buffer, sizeof name_buffer);
  name.add("crash_").add_decimal(timestamp).add(".log");
  os::make_directories_raw(g_log_folder);
  write_report_file(g_log_folder, name.c_str(), head);
  write_report_file(g_log_folder, "latest_crash.log", head);
  if (g_second_folder[0] != '\0') {
    os::make_directories_raw(g_second_folder);
    write_report_file(g_second_folder, name.c_str(), head);
  }
}

void copy_path(char* out, const std::filesystem::path& path) {
  const std::string& text = path.native();
  const std::size_t n = std::min(text.size(), kPathBytes - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

void install_fatal_signal_handlers(const std::filesystem::path& log_folder,
                                   const std::optional<std::filesystem::path>& second_folder) {
  copy_path(g_log_folder, log_folder);
  if (second_folder) {
    copy_path(g_second_folder, *second_folder);
  } else {
    g_second_folder[0] = '\0';
  }
  os::install_fatal_fault_handler(write_all_reports);
}

void release_abort_handler() noexcept { os::release_abort_handler(); }

}  // namespace kavel::crash_detail
