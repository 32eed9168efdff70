#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "os/process.h"

// Everything that runs inside the signal handler uses only async-signal-safe calls.
namespace kavel::os {
namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr std::size_t kAltStackBytes = 64 * 1024;

std::atomic<FatalFaultHandler> g_handler{nullptr};
struct sigaction g_previous[NSIG];
alignas(16) char g_alt_stack[kAltStackBytes];
std::atomic<int> g_reporting{0};  // 0 idle, 1 running the handler, 2 done

const char* signal_description(int sig) {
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

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  int idle = 0;
  if (g_reporting.compare_exchange_strong(idle, 1)) {
    const bool has_address = info != nullptr && carries_fault_address(sig);
    const FatalFault fault{signal_description(sig), has_address,
                           has_address ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0, program_counter(context)};
    if (auto handler = g_handler.load()) handler(fault);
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

}  // namespace

std::uint64_t current_process_id() noexcept { return static_cast<std::uint64_t>(::getpid()); }

bool current_thread_is_main() noexcept { return ::gettid() == ::getpid(); }

void set_current_thread_os_name(const char* name) noexcept { ::pthread_setname_np(::pthread_self(), name); }

void install_fatal_fault_handler(FatalFaultHandler handler) {
  g_handler.store(handler);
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
  // A second installation only replaces the handler: the handlers before ours stay the ones to call.
  static bool installed = false;
  for (int sig : kFatalSignals) ::sigaction(sig, &action, installed ? nullptr : &g_previous[sig]);
  installed = true;
}

void release_abort_handler() noexcept { ::sigaction(SIGABRT, &g_previous[SIGABRT], nullptr); }

RawFile open_raw_file(const char* path) noexcept {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalidRawFile : fd;
}

void close_raw_file(RawFile file) noexcept {
  if (file != kInvalidRawFile) ::close(file);
}

bool write_raw(RawFile file, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(file, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool write_whole_file_raw(const char* path, const char* data, std::size_t size) noexcept {
  const RawFile file = open_raw_file(path);
  if (file == kInvalidRawFile) return false;
  const bool ok = write_raw(file, data, size);
  return ::close(file) == 0 && ok;
}

void make_directories_raw(const char* path) noexcept {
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

// Never inlined, so the frame it drops is always its own.
__attribute__((noinline)) int capture_stack_frames(void** frames, int max_frames) noexcept {
  const int count = max_frames > 0 ? ::backtrace(frames, max_frames) : 0;
  if (count <= 1) return 0;
  std::memmove(frames, frames + 1, static_cast<std::size_t>(count - 1) * sizeof(void*));
  return count - 1;
}

void write_stack_frames(RawFile file, void* const* frames, int count) noexcept {
  ::backtrace_symbols_fd(frames, count, file);
}

std::vector<std::string> describe_stack_frames(void* const* frames, int count) {
  std::vector<std::string> out;
  if (count <= 0) return out;
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (symbols) {
      out.push_back(demangle_frame(symbols.get()[i]));
    } else {
      char address[2 + 2 * sizeof(void*) + 3];
      std::snprintf(address, sizeof address, "[%p]", frames[i]);
      out.emplace_back(address);
    }
  }
  return out;
}

std::uint64_t unix_seconds_raw() noexcept {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec);
}

}  // namespace kavel::os
