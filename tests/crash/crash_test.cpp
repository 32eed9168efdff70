// The assertion test needs assert() even in release builds.
#undef NDEBUG
#include "crash/crash.h"
#include "crash/internal/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cassert>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/threads.h"
#include "platform/fake/control.h"
#include "support/env_guard.h"
#include "support/files.h"


#if defined(__SANITIZE_ADDRESS__)
// The installed hook's tests fault on purpose and must end by that signal after the hook ran:
// AddressSanitizer hands these signals on instead of reporting them and exiting.
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"; }
#endif
namespace {

namespace fs = std::filesystem;
using kavel::test::read_file_text;
using kavel::test::TempDir;
using testing::HasSubstr;
using testing::StartsWith;

std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CrashReportText, HasTheFixedLayout) {
  const kavel::CrashReport report{1700000000, "kavel-transcription-worker", "src/a.cpp:12:7", "index out of range",
                                  "   0: frame one\n   1: frame two"};
  const std::string rule(80, '=');
  EXPECT_EQ(kavel::format_crash_report(report),
            rule + "\nKAVEL CRASH REPORT\n" + rule +
                "\nTimestamp (Unix): 1700000000\nApplication: Kavel Desktop Dictation (Windows x64)\n"
                "Thread: kavel-transcription-worker\nLocation: src/a.cpp:12:7\nPanic Reason: index out of range\n\n"
                "Backtrace:\n   0: frame one\n   1: frame two\n" +
                rule + "\n");
}

struct FolderCase {
  const char* appdata;  // nullptr: APPDATA not set
  const char* log_folder;
  std::optional<const char*> second_folder;
};

class CrashFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(CrashFolders, FollowAppdata) {
  kavel::platform::fake::reset_paths();
  kavel::platform::fake::set_appdata_dir(GetParam().appdata ? std::optional<fs::path>(GetParam().appdata)
                                                            : std::nullopt);
  kavel::platform::fake::set_app_config_dir(fs::path("/home/u/.config/com.kavel.app"));
  EXPECT_EQ(kavel::log_directory(), fs::path(GetParam().log_folder));
  const auto second = kavel::second_crash_folder_from_env();
  ASSERT_EQ(second.has_value(), GetParam().second_folder.has_value());
  if (second) {
    EXPECT_EQ(*second, fs::path(*GetParam().second_folder));
  }
}

INSTANTIATE_TEST_SUITE_P(Appdata, CrashFolders,
                         testing::Values(FolderCase{"/home/u/appdata", "/home/u/appdata/Kavel/logs",
                                                    "/home/u/appdata/com.kavel.app/logs"},
                                         // Unset: the machine's application-data folder, no second copy.
                                         FolderCase{nullptr, "/home/u/.config/Kavel/logs", std::nullopt},
                                         // Empty: used as given, so the folder is relative to the working directory.
                                         FolderCase{"", "Kavel/logs", "com.kavel.app/logs"}));

// Runs the hook body for reports built in-process, with the wall clock held still.
class CrashHook : public testing::Test {
 protected:
  CrashHook() {
    kavel::platform::fake::reset_paths();
    kavel::platform::fake::set_appdata_dir(dir_.path());
  }
  ~CrashHook() override { kavel::platform::fake::reset_paths(); }

  fs::path log_folder() const { return dir_.path() / "Kavel" / "logs"; }
  fs::path second_folder() const { return dir_.path() / "com.kavel.app" / "logs"; }

  void run_hook(const kavel::ThreadFaultReport& fault, std::optional<fs::path> second) {
    kavel::crash_report_hook(fault, second,
                             [this](const kavel::ThreadFaultReport& f) { previous_calls_.push_back(f.reason); });
  }

  TempDir dir_;
  std::vector<std::string> previous_calls_;
};

TEST_F(CrashHook, WritesBothFilesTheSecondCopyStderrAndTheLogLineThenCallsThePreviousHook) {
  kavel::VirtualClock clock(kavel::WallClock::time_point{} + std::chrono::seconds(1700000123));
  kavel::LogCapture logs;
  testing::internal::CaptureStderr();
  run_hook({"kavel-power-monitor", "src/p.cpp:3:1", "boom", {"   0: f"}}, second_folder());
  const std::string err = testing::internal::GetCapturedStderr();

  const std::string report = read_file_text(log_folder() / "crash_1700000123.log");
  EXPECT_THAT(report, HasSubstr("Timestamp (Unix): 1700000123\n"));
  EXPECT_THAT(report, HasSubstr("Thread: kavel-power-monitor\nLocation: src/p.cpp:3:1\nPanic Reason: boom\n"));
  EXPECT_EQ(read_file_text(log_folder() / "latest_crash.log"), report);
  EXPECT_EQ(file_names(second_folder()), std::vector<std::string>{"crash_1700000123.log"});
  EXPECT_EQ(read_file_text(second_folder() / "crash_1700000123.log"), report);
  EXPECT_EQ(err, report + "\n");

  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, kavel::LogLevel::Error);
  EXPECT_EQ(records[0].target, "kavel_lib::crash");
  EXPECT_EQ(records[0].message, "FATAL: Application panicked");
  EXPECT_EQ(records[0].field("payload"), "boom");
  EXPECT_EQ(records[0].field("location"), "src/p.cpp:3:1");
  EXPECT_EQ(records[0].field("thread"), "kavel-power-monitor");
  EXPECT_EQ(previous_calls_, std::vector<std::string>{"boom"});
}

TEST_F(CrashHook, TwoFaultsInDifferentSecondsKeepBothFilesAndTheLatestIsTheSecond) {
  kavel::VirtualClock clock(kavel::WallClock::time_point{} + std::chrono::seconds(100));
  testing::internal::CaptureStderr();
  run_hook({"main", "a:1:1", "first", {}}, std::nullopt);
  clock.advance(std::chrono::seconds(2));
  run_hook({"main", "a:1:1", "second", {}}, std::nullopt);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(file_names(log_folder()), (std::vector<std::string>{"crash_100.log", "crash_102.log", "latest_crash.log"}));
  EXPECT_THAT(read_file_text(log_folder() / "latest_crash.log"), HasSubstr("Panic Reason: second\n"));
  EXPECT_THAT(read_file_text(log_folder() / "crash_100.log"), HasSubstr("Panic Reason: first\n"));
  EXPECT_FALSE(fs::exists(second_folder()));
}

TEST_F(CrashHook, AnUnwritableLogFolderCostsOnlyTheFiles) {
  // A plain file where the folder should be: no folder can be made below it, even as root.
  std::ofstream(dir_.path() / "Kavel") << "in the way";
  testing::internal::CaptureStderr();
  run_hook({"main", "a:1:1", "no disk", {}}, std::nullopt);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Panic Reason: no disk\n"));
  EXPECT_EQ(previous_calls_, std::vector<std::string>{"no disk"});
}

// Faults raised on real threads reach the hook with the thread's name and the fault's reason.
struct ThreadFaultCase {
  const char* name;  // nullptr: a thread started without a name
  std::function<void()> raise;
  const char* thread;
  const char* reason;
};

class ThreadFaults : public testing::TestWithParam<ThreadFaultCase> {};

TEST_P(ThreadFaults, ReportTheThreadAndTheReason) {
  std::promise<kavel::ThreadFaultReport> seen;
  const auto previous = kavel::set_thread_fault_hook([&](const kavel::ThreadFaultReport& r) { seen.set_value(r); });
  const auto body = [&] {
    try {
      GetParam().raise();
    } catch (...) {
      kavel::report_current_exception();
    }
  };
  if (GetParam().name != nullptr) {
    ASSERT_TRUE(kavel::spawn_named(GetParam().name, GetParam().raise));
  } else {
    std::thread(body).join();
  }
  const auto report = seen.get_future().get();
  kavel::set_thread_fault_hook(previous);
  EXPECT_EQ(report.thread, GetParam().thread);
  EXPECT_EQ(report.reason, GetParam().reason);
  EXPECT_FALSE(report.backtrace.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ThreadFaults,
    testing::Values(ThreadFaultCase{"kavel-transcription-worker", [] { kavel::throw_fault("fixed text"); },
                                    "kavel-transcription-worker", "fixed text"},
                    ThreadFaultCase{"kavel-overlay-closer",
                                    [] { throw std::out_of_range("index 7 out of range for length 3"); },
                                    "kavel-overlay-closer", "index 7 out of range for length 3"},
                    ThreadFaultCase{nullptr, [] { throw 42; }, "unnamed", "Non-string panic payload"}));

// ---- the installed hook, in child processes that really fault ------------------------------

class InstalledHook : public testing::Test {
 protected:
  // The child installs the hook as start-up does, with APPDATA pointing into the test folder.
  static void install() {
    kavel::platform::fake::set_appdata_dir(fs::path(std::getenv("KAVEL_CRASH_TEST_APPDATA")));
    kavel::install_crash_hook(kavel::second_crash_folder_from_env());
  }

  // The single report file of the log folder, checked against the second folder and latest.
  std::string only_report() {
    const fs::path logs = dir_.path() / "Kavel" / "logs";
    const auto names = file_names(logs);
    EXPECT_EQ(names.size(), 2u) << testing::PrintToString(names);
    if (names.size() != 2) return {};
    const std::string report = read_file_text(logs / names[0]);
    EXPECT_EQ(read_file_text(logs / "latest_crash.log"), report);
    EXPECT_EQ(read_file_text(dir_.path() / "com.kavel.app" / "logs" / names[0]), report);
    return report;
  }

  TempDir dir_;
  ScopedEnv child_appdata_{"KAVEL_CRASH_TEST_APPDATA", dir_.path().c_str()};
};

// The fault must reach the hook as a signal: a sanitizer's null check would stop the program first.
[[gnu::noinline, gnu::no_sanitize("null")]] void write_through_null() {
  static int* volatile nowhere = nullptr;  // volatile: the compiler cannot see it is null
  *nowhere = 1;
}

TEST_F(InstalledHook, SegmentationFaultWritesTheReportAndStillEndsBySignal) {
  EXPECT_EXIT((install(), write_through_null()), testing::KilledBySignal(SIGSEGV), "KAVEL CRASH REPORT");
  const std::string report = only_report();
  EXPECT_THAT(report, HasSubstr("Thread: main\n"));
  EXPECT_THAT(report, HasSubstr("Panic Reason: fatal signal SIGSEGV (invalid memory access) at address 0x0\n"));
  EXPECT_THAT(report, testing::ContainsRegex("Backtrace:\n[^\n]*crash_tests\\("));  // frames follow
  EXPECT_THAT(report, testing::EndsWith(std::string(80, '=') + "\n"));
}

TEST_F(InstalledHook, FailedLibraryAssertionOnANamedThreadWritesTheReport) {
  const auto assert_on_thread = [] {
    install();
    (void)kavel::spawn_named("kavel-audio-processor", [] {
      const int frames = 0;
      assert(frames > 0);
    });
    ::pause();
  };
  EXPECT_EXIT(assert_on_thread(), testing::KilledBySignal(SIGABRT), "Assertion");
  const std::string report = only_report();
  EXPECT_THAT(report, HasSubstr("Thread: kavel-audio-processor\n"));
  EXPECT_THAT(report, HasSubstr("Panic Reason: fatal signal SIGABRT"));
}

#pragma GCC diagnostic ignored "-Wterminate"
[[gnu::noinline]] void throw_past_noexcept() noexcept { throw std::runtime_error("settings record corrupt"); }

TEST_F(InstalledHook, ExceptionLeavingTheMainThreadIsReportedOnceThroughTerminate) {
  EXPECT_EXIT((install(), throw_past_noexcept()), testing::KilledBySignal(SIGABRT),
              "Panic Reason: settings record corrupt");
  const std::string report = only_report();
  EXPECT_THAT(report, HasSubstr("Thread: main\n"));
  EXPECT_THAT(report, HasSubstr("Panic Reason: settings record corrupt\n"));
  EXPECT_THAT(report, testing::Not(HasSubstr("fatal signal")));
}

TEST_F(InstalledHook, ExceptionOnANamedThreadIsReportedAndTheProcessGoesOn) {
  const auto fault_then_exit = [] {
    install();
    (void)kavel::spawn_named("kavel-session-finisher", [] { kavel::throw_fault("no samples"); });
    const fs::path latest = fs::path(std::getenv("KAVEL_CRASH_TEST_APPDATA")) / "Kavel" / "logs" / "latest_crash.log";
    for (int i = 0; i < 1000 && !fs::exists(latest); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::exit(3);
  };
  EXPECT_EXIT(fault_then_exit(), testing::ExitedWithCode(3), "Panic Reason: no samples");
  EXPECT_THAT(only_report(), HasSubstr("Thread: kavel-session-finisher\n"));
}

}  // namespace
