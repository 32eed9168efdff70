#include "app/internal/second_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/log.h"
#include "platform/fake/control.h"

namespace kavel {
namespace {

namespace fake = platform::fake;
using namespace std::chrono_literals;

TEST(SecondInstanceLog, ArgumentsAreQuotedAndLinksLoseTheirQuery) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"/opt/kavel/kavel"}, R"(["/opt/kavel/kavel"])"},
      {{"kavel", "kavel://auth?code=a&state=b"}, R"(["kavel", "kavel://auth"])"},
      {{"kavel", "kavel://auth"}, R"(["kavel", "kavel://auth"])"},
      // Only links of the scheme, spelled exactly, are cut.
      {{"kavel", "KAVEL://auth?code=a"}, R"(["kavel", "KAVEL://auth?code=a"])"},
      {{"kavel", "--autostart", "say \"hi\"\\\n"}, R"(["kavel", "--autostart", "say \"hi\"\\\n"])"},
      {{}, "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(arguments_for_log(c.args), c.expected);
}

class SecondInstance : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_all(); }
  void TearDown() override { fake::reset_all(); }

  // The deep-link tasks run on the async pool and report through the log (the sign-in stand-in
  // fails every link). Waits (bounded) until at least `n` reported, then gives a few
  // milliseconds for any further one.
  std::size_t failed_links(std::size_t n) {
    for (int i = 0; i < 500 && count_prefix(kFailed) < n; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);
    return count_prefix(kFailed);
  }
  static constexpr const char* kFailed = "Failed to handle deep link from second instance: ";

  std::size_t count_prefix(const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& record : capture_.records()) n += record.message.starts_with(prefix);
    return n;
  }

  LogCapture capture_;
};

TEST_F(SecondInstance, ALaunchWithoutArgumentsBringsTheSettingsWindowForward) {
  fake::add_window("settings");
  on_second_instance({"/opt/kavel/kavel"}, "/home/user");
  EXPECT_EQ(count_prefix(R"(Second instance launched with args: ["/opt/kavel/kavel"])"), 1u);
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);
  EXPECT_EQ(failed_links(0), 0u);
}

TEST_F(SecondInstance, EachLinkOfTheSchemeGetsItsOwnTask) {
  fake::add_window("settings");
  on_second_instance({"kavel", "kavel://auth?code=a&state=b", "KAVEL://auth", "kavel:/auth", "kavel://auth?code=c"}, "/");
  EXPECT_EQ(failed_links(2), 2u);
  for (const auto& record : capture_.records()) {
    EXPECT_EQ(record.message.find("code="), std::string::npos) << record.message;
  }
}

TEST_F(SecondInstance, AMissingOrFailingSettingsWindowIsPassedOver) {
  on_second_instance({"kavel", "--autostart"}, "/");
  fake::add_window("settings");
  fake::set_window_failure("settings", "busy");
  on_second_instance({"kavel", "--autostart"}, "/");
  EXPECT_EQ(count_prefix("Second instance launched with args:"), 2u);
  for (const auto& record : capture_.records()) EXPECT_EQ(record.level, LogLevel::Info) << record.message;
}

}  // namespace
}  // namespace kavel
