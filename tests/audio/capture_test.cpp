// The capture callbacks' conversions and drops, the warm stream's reuse and rebuild rules, and
// what a lost microphone does.
#include <gtest/gtest.h>

#include "audio/internal/capture.h"
#include "audio_fixture.h"
#include "core/log.h"

namespace kavel {
namespace {

using platform::CaptureSampleFormat;
using namespace test_support;

template <class T>
std::vector<float> convert(CaptureSampleFormat format, std::vector<T> raw) {
  auto out = convert_capture_buffer(format, std::as_bytes(std::span(raw)));
  EXPECT_TRUE(out.has_value());
  return out.value_or(std::vector<float>{});
}

TEST(CaptureConversion, EachAcceptedFormatToFloat) {
  EXPECT_EQ(convert<std::uint8_t>(CaptureSampleFormat::U8, {0, 128, 255}), (std::vector<float>{-1.0f, 0.0f, 0.9921875f}));
  EXPECT_EQ(convert<std::uint16_t>(CaptureSampleFormat::U16, {65535, 0}), (std::vector<float>{0.999969482421875f, -1.0f}));
  EXPECT_EQ(convert<std::int16_t>(CaptureSampleFormat::I16, {-32768, 16384}), (std::vector<float>{-1.0f, 0.5f}));
  EXPECT_EQ(convert<std::int8_t>(CaptureSampleFormat::I8, {-128, 64}), (std::vector<float>{-1.0f, 0.5f}));
  EXPECT_EQ(convert<std::int32_t>(CaptureSampleFormat::I32, {2147483647, -2147483647 - 1}), (std::vector<float>{1.0f, -1.0f}));
  EXPECT_EQ(convert<std::uint32_t>(CaptureSampleFormat::U32, {4294967295u, 0u}), (std::vector<float>{1.0f, -1.0f}));
  EXPECT_EQ(convert<float>(CaptureSampleFormat::F32, {1.5f, -0.25f}), (std::vector<float>{1.5f, -0.25f}));
  EXPECT_TRUE(convert<std::int16_t>(CaptureSampleFormat::I16, {}).empty());
  for (auto refused : {CaptureSampleFormat::I24, CaptureSampleFormat::I64, CaptureSampleFormat::U24,
                       CaptureSampleFormat::U64, CaptureSampleFormat::F64}) {
    EXPECT_FALSE(capture_format_accepted(refused)) << platform::capture_format_name(refused);
  }
}

TEST(CaptureCallback, RefusedBuffersAreCountedAndWarnedEveryFifty) {
  LogCapture logs;
  DROPPED_FRAME_COUNT.store(0);
  auto [sender, receiver] = make_bounded_channel<std::vector<float>>(kFrameChannelCapacity);
  const std::int16_t sample = 100;
  const auto raw = std::as_bytes(std::span(&sample, 1));
  for (std::size_t i = 0; i < kFrameChannelCapacity + 2; ++i) on_capture_data(CaptureSampleFormat::I16, sender, raw);
  EXPECT_EQ(DROPPED_FRAME_COUNT.load(), 2u);  // a stalled processor: the queue holds 1024

  { auto gone = std::move(receiver); }  // the processor ended: everything is refused at once
  for (int i = 0; i < 100; ++i) on_capture_data(CaptureSampleFormat::I16, sender, raw);
  std::vector<std::string> warned;
  for (const auto& record : logs.records()) {
    if (record.message == "Audio capture: channel buffer full, dropped raw audio frame") warned.push_back(*record.field("drops"));
  }
  EXPECT_EQ(warned, (std::vector<std::string>{"1", "51", "101"}));
}

class WarmStream : public AudioTest {};

TEST_F(WarmStream, ReusesOnlyForTheSameNameAndALiveProcessor) {
  fake::set_capture_devices({mic("Desk", 16000, 1, true), mic("Headset")});
  ASSERT_TRUE(ensure_warm_stream(audio_, std::string("Headset")));
  ASSERT_TRUE(ensure_warm_stream(audio_, std::string("Headset")));
  EXPECT_EQ(fake::capture_streams().size(), 1u);

  // Absent and blank are different requests (both the default device).
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  ASSERT_TRUE(ensure_warm_stream(audio_, std::string("  ")));
  auto streams = fake::capture_streams();
  ASSERT_EQ(streams.size(), 3u);
  EXPECT_TRUE(streams[0].released);
  EXPECT_TRUE(streams[1].released);
  EXPECT_EQ(streams[2].device, "Desk");
  EXPECT_TRUE(streams[2].playing);
  EXPECT_EQ(**audio_.device_name->lock(), std::optional<std::string>("  "));
}

TEST_F(WarmStream, UnknownNameFallsBackToTheDefaultAndIsStoredAsAsked) {
  LogCapture logs;
  fake::set_capture_devices({mic("Desk", 16000, 1, true)});
  ASSERT_TRUE(ensure_warm_stream(audio_, std::string(" Desk")));
  EXPECT_TRUE(logs.contains_text("Requested device ' Desk' not found; falling back to default"));
  EXPECT_EQ(fake::capture_streams().at(0).device, "Desk");
  ASSERT_TRUE(ensure_warm_stream(audio_, std::string(" Desk")));
  EXPECT_EQ(fake::capture_streams().size(), 1u);
}

TEST_F(WarmStream, FailuresClearRecordingAndLeaveTheEngineClosed) {
  auto with = [](auto change) {
    auto device = mic("Desk", 16000, 1, true);
    change(device);
    return std::vector{device};
  };
  struct Case {
    const char* name;
    std::vector<fake::FakeCaptureDevice> devices;
    std::optional<std::string> requested;
    std::string error;
  };
  const Case cases[] = {
      {"no device at all, none asked", {}, std::nullopt, "No default input device available"},
      {"asked for a missing one, no default", {mic("Other")}, "Desk", "No default audio input device available"},
      {"24-bit", with([](auto& d) { d.config.format = CaptureSampleFormat::I24; }), std::nullopt,
       "Unsupported microphone sample format: I24"},
      {"64-bit float", with([](auto& d) { d.config.format = CaptureSampleFormat::F64; }), std::nullopt,
       "Unsupported microphone sample format: F64"},
      {"no config", with([](auto& d) { d.config_error = "no mix format"; }), std::nullopt,
       "Failed to get default input config: no mix format"},
      {"build", with([](auto& d) { d.build_error = "busy"; }), std::nullopt, "Failed to build input stream: busy"},
      {"play", with([](auto& d) { d.play_error = "denied"; }), std::nullopt, "Failed to play input stream: denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::set_capture_devices(c.devices);
    audio_.is_recording->store(true);
    const auto result = ensure_warm_stream(audio_, c.requested);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(audio_.is_recording->load());
    EXPECT_FALSE((*audio_.stream->lock())->handle);
    EXPECT_FALSE((*audio_.device_name->lock())->has_value());
    for (const auto& stream : fake::capture_streams()) EXPECT_FALSE(stream.playing);
  }
  fake::fail_capture_enumeration("server gone");
  EXPECT_EQ(ensure_warm_stream(audio_, std::string("Desk")).error(), "Error querying devices: server gone");
}

TEST_F(WarmStream, LostMicrophoneDuringARecording) {
  LogCapture logs;
  fake::set_capture_devices({mic("Desk", 16000, 1, true)});
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  audio_.is_recording->store(true);
  (*audio_.recording->lock())->assign(100, 0.5f);
  auto& sessions_told = counted_calls_up().device_losses;
  sessions_told = 0;

  ASSERT_TRUE(fake::raise_capture_error({platform::CaptureErrorKind::DeviceNotAvailable, "Entity killed"}));
  EXPECT_FALSE(audio_.is_recording->load());
  EXPECT_TRUE(fake::capture_streams().at(0).released);
  EXPECT_EQ(recording_size(audio_), 100u);  // what was recorded stays for the session end
  const auto events = fake::emitted_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "audio-device-disconnected");
  EXPECT_EQ(events[0].payload_json, "\"Entity killed\"");
  EXPECT_EQ(sessions_told.load(), 1);  // the session's overlay notice (its own test: tests/dictation)
  EXPECT_TRUE(logs.contains_text("Microphone disconnected mid-recording"));

  // The next start rebuilds, even for the same name.
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  EXPECT_EQ(fake::capture_streams().size(), 2u);
}

TEST_F(WarmStream, LostMicrophoneBetweenDictationsIsNotReusedAndTellsNobody) {
  fake::set_capture_devices({mic("Desk", 16000, 1, true)});
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  ASSERT_TRUE(fake::raise_capture_error({platform::CaptureErrorKind::DeviceNotAvailable, "Entity killed"}));
  EXPECT_TRUE(fake::emitted_events().empty());
  EXPECT_TRUE(fake::capture_streams().at(0).released);
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  EXPECT_EQ(fake::capture_streams().size(), 2u);
  EXPECT_TRUE(fake::capture_streams().at(1).playing);
}

TEST_F(WarmStream, AGlitchOnlyWarns) {
  LogCapture logs;
  fake::set_capture_devices({mic("Desk", 16000, 1, true)});
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  audio_.is_recording->store(true);
  ASSERT_TRUE(fake::raise_capture_error({platform::CaptureErrorKind::Other, "buffer overrun"}));
  EXPECT_TRUE(audio_.is_recording->load());
  EXPECT_FALSE(fake::capture_streams().at(0).released);
  EXPECT_TRUE(fake::emitted_events().empty());
  EXPECT_TRUE(logs.contains_text("Transient audio buffer glitch (continuing capture)"));
}

}  // namespace
}  // namespace kavel
