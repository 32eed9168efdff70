#include "core/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(ThreadNames, MainThreadIsMainAndForeignThreadsAreUnnamed) {
  EXPECT_EQ(kavel::current_thread_name(), "main");
  std::string other;
  std::thread([&] { other = kavel::current_thread_name(); }).join();
  EXPECT_EQ(other, "unnamed");
}

struct NameCase {
  std::string name;
  std::string os_name;
};

class SpawnNamed : public testing::TestWithParam<NameCase> {};

TEST_P(SpawnNamed, KeepsTheFullNameAndGivesTheSystemAtMost15BytesOfWholeCharacters) {
  std::promise<std::pair<std::string, std::string>> seen;
  ASSERT_TRUE(kavel::spawn_named(GetParam().name, [&] {
    char os_name[64] = {};
    ::pthread_getname_np(::pthread_self(), os_name, sizeof os_name);
    seen.set_value({kavel::current_thread_name(), os_name});
  }));
  const auto [full, os] = seen.get_future().get();
  EXPECT_EQ(full, GetParam().name);
  EXPECT_EQ(os, GetParam().os_name);
}

INSTANTIATE_TEST_SUITE_P(Names, SpawnNamed,
                         testing::Values(NameCase{"kavel-power", "kavel-power"},
                                         NameCase{"kavel-transcription-worker", "kavel-transcrip"},
                                         // the 15th byte is inside the fifth "é": cut before it
                                         NameCase{"kavel-\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "kavel-\u00e9\u00e9\u00e9\u00e9"}));

TEST(SpawnNamedBody, AcceptsMoveOnlyState) {
  auto payload = std::make_unique<int>(42);
  std::promise<int> got;
  ASSERT_TRUE(kavel::spawn_named("kavel-move-only", [p = std::move(payload), &got] { got.set_value(*p); }));
  EXPECT_EQ(got.get_future().get(), 42);
}

// Installs a hook that hands the first report to the test, and restores the previous hook.
class FaultHook : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = kavel::set_thread_fault_hook([this](const kavel::ThreadFaultReport& r) { report_.set_value(r); });
  }
  void TearDown() override { kavel::set_thread_fault_hook(previous_); }
  kavel::ThreadFaultReport next_report() { return report_.get_future().get(); }

  std::promise<kavel::ThreadFaultReport> report_;
  kavel::ThreadFaultHook previous_;
};

TEST_F(FaultHook, FaultCarriesThreadNameThrowSiteReasonAndBacktrace) {
  static int fault_line = 0;
  auto body = [] {  // outside the ASSERT macro, whose expansion would own every line inside it
    fault_line = __LINE__ + 1;
    kavel::throw_fault("index out of range: 7");
  };
  ASSERT_TRUE(kavel::spawn_named("kavel-transcription-worker", body));
  const auto report = next_report();
  EXPECT_EQ(report.thread, "kavel-transcription-worker");
  EXPECT_EQ(report.reason, "index out of range: 7");
  EXPECT_NE(report.location.find("threads_test.cpp:" + std::to_string(fault_line) + ":"), std::string::npos)
      << report.location;
  EXPECT_FALSE(report.backtrace.empty());
}

struct ForeignCase {
  const char* label;
  void (*raise)();
  std::string reason;
};

class ForeignExceptions : public testing::TestWithParam<ForeignCase> {
 protected:
  void SetUp() override {
    previous_ = kavel::set_thread_fault_hook([this](const kavel::ThreadFaultReport& r) { report_.set_value(r); });
  }
  void TearDown() override { kavel::set_thread_fault_hook(previous_); }

  std::promise<kavel::ThreadFaultReport> report_;
  kavel::ThreadFaultHook previous_;
};

TEST_P(ForeignExceptions, ReportTheirTextAndAnUnknownThrowSite) {
  ASSERT_TRUE(kavel::spawn_named("kavel-foreign", GetParam().raise));
  const auto report = report_.get_future().get();
  EXPECT_EQ(report.thread, "kavel-foreign");
  EXPECT_EQ(report.reason, GetParam().reason);
  EXPECT_TRUE(report.location.starts_with("<unknown location> (caught at ")) << report.location;
  EXPECT_FALSE(report.backtrace.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForeignExceptions,
    testing::Values(ForeignCase{"std", [] { throw std::out_of_range("vector::at"); }, "vector::at"},
                    ForeignCase{"literal", [] { throw "fixed text"; }, "fixed text"},
                    ForeignCase{"string", [] { throw std::string("owned text"); }, "owned text"},
                    ForeignCase{"other", [] { throw 42; }, "Non-string panic payload"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(FaultHookSetting, ReturnsThePreviousHookAndEmptyRestoresTheDefault) {
  int calls = 0;
  const auto original = kavel::set_thread_fault_hook([&](const kavel::ThreadFaultReport&) { ++calls; });
  const auto mine = kavel::set_thread_fault_hook({});
  ASSERT_TRUE(mine);
  mine(kavel::ThreadFaultReport{});
  EXPECT_EQ(calls, 1);
  kavel::set_thread_fault_hook(original);
}

TEST(Backtraces, CurrentStackAsLinesAndAsSignalSafeWrite) {
  EXPECT_FALSE(kavel::current_backtrace_lines().empty());

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  kavel::write_backtrace_to_fd(::fileno(file));
  const off_t written = ::lseek(::fileno(file), 0, SEEK_END);
  std::fclose(file);
  EXPECT_GT(written, 0);
}

}  // namespace
