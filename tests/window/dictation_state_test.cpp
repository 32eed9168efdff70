#include "window/internal/dictation_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/clock.h"
#include "platform/fake/control.h"

namespace {

using namespace std::chrono_literals;
namespace fake = kavel::platform::fake;
using kavel::DictationStatePayload;

DictationStatePayload payload(const char* state) {
  DictationStatePayload p;
  p.state = state;
  return p;
}

struct JsonCase {
  const char* label;
  DictationStatePayload payload;
  const char* json;
};

JsonCase done_with_counts() {
  JsonCase c{"done_counts_follow_state", payload("done"),
             R"({"state":"done","wpm":142,"word_count":18446744073709551615})"};
  c.payload.word_count = 18446744073709551615ull;  // 64-bit counts are written in full
  c.payload.wpm = 142;
  return c;
}

JsonCase done_without_wpm() {
  JsonCase c{"absent_wpm_is_left_out", payload("done"), R"({"state":"done","word_count":7})"};
  c.payload.word_count = 7;
  return c;
}

JsonCase every_member() {
  JsonCase c{"members_in_fixed_order", payload("listening"),
             R"({"state":"listening","message":"Line \"1\"\n","profile_name":"Mail","profile_icon":"✉",)"
             R"("transform_preview":"Transformed","wpm":1,"word_count":2})"};
  c.payload.word_count = 2;
  c.payload.transform_preview = "Transformed";
  c.payload.wpm = 1;
  c.payload.profile_icon = "✉";
  c.payload.message = "Line \"1\"\n";
  c.payload.profile_name = "Mail";
  return c;
}

class DictationStateJson : public testing::TestWithParam<JsonCase> {};

TEST_P(DictationStateJson, IsCompactOrderedAndLeavesAbsentMembersOut) {
  EXPECT_EQ(kavel::dictation_state_json(GetParam().payload), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Payloads, DictationStateJson,
                         testing::Values(JsonCase{"state_only", payload("idle"), R"({"state":"idle"})"},
                                         done_with_counts(), done_without_wpm(), every_member()),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

class ShellFake : public testing::Test {
 protected:
  ShellFake() { fake::reset_all(); }
  ~ShellFake() override { fake::reset_all(); }
};

using DictationStateEvent = ShellFake;

TEST_F(DictationStateEvent, GoesToTheWindowsAsOneEvent) {
  auto listening = payload("listening");
  listening.profile_name = "Code";
  ASSERT_TRUE(kavel::emit_dictation_state(listening));
  const auto events = fake::emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "dictation-state");
  EXPECT_EQ(events[0].payload_json, R"({"state":"listening","profile_name":"Code"})");
}

TEST_F(DictationStateEvent, FailuresAreReturnedAndNothingIsSent) {
  auto broken = payload("cant_type");
  broken.message = "\xff\xfe";
  EXPECT_FALSE(kavel::emit_dictation_state(broken));

  fake::set_emit_failure("web view gone");
  EXPECT_EQ(kavel::emit_dictation_state(payload("idle")).error(), "web view gone");
  EXPECT_TRUE(fake::emitted_events().empty());
}

// The body of start_overlay_closer's thread, on a thread the test owns.
void closer_bound_now(std::chrono::milliseconds delay) {
  kavel::close_overlay_unless_superseded(delay, kavel::overlay_generation());
}

struct CloserCase {
  const char* label;
  void (*closer)();
  std::chrono::milliseconds delay;
  bool idle_before_hide;
};

class OverlayClosers : public ShellFake, public testing::WithParamInterface<CloserCase> {};

TEST_P(OverlayClosers, WaitTheirDelayThenHideAndSendIdleInTheirOrder) {
  fake::add_window("overlay");
  ASSERT_TRUE(kavel::platform::show_window("overlay"));
  std::optional<bool> visible_at_idle;
  fake::set_event_listener(
      [&](const fake::EmittedEvent&) { visible_at_idle = fake::window_state("overlay")->visible; });

  kavel::VirtualClock clock;
  std::thread closer(GetParam().closer);
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(GetParam().delay - 1ms);
  ASSERT_TRUE(clock.wait_for_sleepers(1));  // still asleep one millisecond before its time
  EXPECT_TRUE(fake::emitted_events().empty());
  EXPECT_TRUE(fake::window_state("overlay")->visible);

  clock.advance(1ms);
  closer.join();
  const auto events = fake::emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "dictation-state");
  EXPECT_EQ(events[0].payload_json, R"({"state":"idle"})");
  EXPECT_FALSE(fake::window_state("overlay")->visible);
  EXPECT_EQ(visible_at_idle, GetParam().idle_before_hide);
}

INSTANTIATE_TEST_SUITE_P(Closers, OverlayClosers,
                         testing::Values(CloserCase{"after_done", [] { closer_bound_now(kavel::kOverlayCloseAfterDone); }, 800ms, false},
                                         CloserCase{"after_error", [] { closer_bound_now(kavel::kOverlayCloseAfterError); }, 1500ms, false},
                                         CloserCase{"after_command", [] { closer_bound_now(kavel::kOverlayCloseAfterCommand); }, 1200ms, false},
                                         CloserCase{"after_mic_error", kavel::close_overlay_after_mic_error, 1500ms,
                                                    true}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(ShellFake, CloserWithoutAnOverlayStillSendsIdle) {
  kavel::VirtualClock clock;
  std::thread closer([] { closer_bound_now(kavel::kOverlayCloseAfterDone); });
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(800ms);
  closer.join();
  ASSERT_EQ(fake::emitted_events().size(), 1u);
}

}  // namespace
