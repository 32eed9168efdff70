#include "crash/fatal_signal.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/threads.h"
#include "crash/report_files.h"

// Everything below that runs inside the handler uses only async-signal-safe calls and writes into
// fixed buffers: no allocation, no locks, no stdio, no environment.
namespace kavel::crash_detail {
namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr std::size_t kPathBytes = 4096;
constexpr std::size_t kAltStackBytes = 64 * 1024;
constexpr const char* kRule = "================================================================================";

char g_log_folder[kPathBytes];
char g_second_folder[kPathBytes];  // empty: no second folder
struct sigaction g_previous[NSIG];
alignas(16) char g_alt_stack[kAltStackBytes];
std::atomic<int> g_reporting{0};  // 0 idle, 1 writing, 2 written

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

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGABRT: return "SIGABRT (aborted, e.g. a failed assertion)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    default: return "unexpected signal";
  }
}

bool carries_fault_address(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE; }

std::uintptr_t program_counter(void* context) {
  if (context == nullptr) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

std::uint64_t unix_seconds() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec);
}

// The stack at the fault, taken once so that every destination shows the same frames.
constexpr int kMaxFrames = 128;
void* g_frames[kMaxFrames];
int g_frame_count = 0;

// One destination: the report head, the backtrace, the closing rule.
void write_report(int fd, const FixedText& head) {
  write_all(fd, head.c_str(), head.size());
  ::backtrace_symbols_fd(g_frames, g_frame_count, fd);
  write_all(fd, kRule, std::strlen(kRule));
  write_all(fd, "\n", 1);
}

void write_report_file(const char* folder, const char* name, const FixedText& head) {
  char path_buffer[kPathBytes + 64];
  FixedText path(path_buffer, sizeof path_buffer);
  path.add(folder).add("/").add(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  write_report(fd, head);
  ::close(fd);
}

void write_all_reports(int sig, const siginfo_t* info, void* context) {
  const std::uint64_t timestamp = unix_seconds();
  g_frame_count = ::backtrace(g_frames, kMaxFrames);
  static char head_buffer[8192];
  FixedText head(head_buffer, sizeof head_buffer);
  head.add(kRule).add("\nKAVEL CRASH REPORT\n").add(kRule).add("\nTimestamp (Unix): ").add_decimal(timestamp);
  head.add("\nApplication: Kavel Desktop Dictation (Windows x64)\nThread: ").add(current_thread_name_c_str());
  head.add("\nLocation: <unknown location> (pc ").add_hex(program_counter(context)).add(")");
  head.add("\nPanic Reason: fatal signal ").add(signal_name(sig));
  if (info != nullptr && carries_fault_address(sig))
    head.add(" at address ").add_hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
  head.add("\n\nBacktrace:\n");

  write_report(2, head);
  write_all(2, "\n", 1);

  char name_buffer[64];
  FixedText name(name_buffer, sizeof name_buffer);
  name.add("crash_").add_decimal(timestamp).add(".log");
  make_directories(g_log_folder);
  write_report_file(g_log_folder, name.c_str(), head);
  write_report_file(g_log_folder, "latest_crash.log", head);
  if (g_second_folder[0] != '\0') {
    make_directories(g_second_folder);
    write_report_file(g_second_folder, name.c_str(), head);
  }
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  int idle = 0;
  if (g_reporting.compare_exchange_strong(idle, 1)) {
    write_all_reports(sig, info, context);
    g_reporting.store(2);
  } else {
    // Another thread is writing its report: let it finish before the process goes down.
    const timespec pause{0, 10'000'000};
    for (int i = 0; i < 500 && g_reporting.load() == 1; ++i) ::nanosleep(&pause, nullptr);
  }
  // Hand the signal on: it is blocked while this handler runs, so it is delivered to the
  // previous handler (by default: ending the process) as soon as this one returns.
  ::sigaction(sig, &g_previous[sig], nullptr);
  ::raise(sig);
  errno = saved_errno;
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
  // The first backtrace() loads the unwinder, which allocates: never let that happen in the handler.
  void* warm_up[1];
  ::backtrace(warm_up, 1);

  stack_t alt{};
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof g_alt_stack;
  ::sigaltstack(&alt, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // A second installation only moves the folders: the handlers before ours stay the ones to call.
  static bool installed = false;
  for (int sig : kFatalSignals) ::sigaction(sig, &action, installed ? nullptr : &g_previous[sig]);
  installed = true;
}

void release_abort_handler() noexcept { ::sigaction(SIGABRT, &g_previous[SIGABRT], nullptr); }

}  // namespace kavel::crash_detail
