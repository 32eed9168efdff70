#pragma once
// Shared set-up of the capture tests: the fake platform with scripted microphones, a fresh
// AudioState per test, and helpers that feed buffers and wait for the processor thread.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "audio/internal/capture.h"
#include "audio/internal/state.h"
#include "audio/audio.h"
#include "core/log.h"
#include "platform/fake/control.h"
#include "vad/internal/vad_seam.h"

namespace kavel::test_support {

namespace fake = platform::fake;

inline fake::FakeCaptureDevice mic(std::string name, std::uint32_t rate = 16000, std::uint16_t channels = 1,
                                   bool is_default = false) {
  fake::FakeCaptureDevice device;
  device.name = std::move(name);
  device.config = {rate, channels, platform::CaptureSampleFormat::F32};
  device.is_default = is_default;
  return device;
}

inline bool deliver_floats(std::span<const float> samples) {
  return fake::deliver_capture_buffer(std::as_bytes(samples));
}

// Polls `condition` for up to 5 s of real time.
inline bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

inline std::size_t preroll_size(AudioState& audio) { return (*audio.preroll->lock())->ring.size(); }
inline std::size_t recording_size(AudioState& audio) { return (*audio.recording->lock())->size(); }

// Releases the stream and waits until its processor has drained and ended.
inline void close_engine(AudioState& audio) {
  OpenStream taken;
  if (auto stream = audio.stream->lock()) std::swap(taken, **stream);
  taken = OpenStream{};
  if (auto worker = audio.worker->lock(); worker && **worker) (**worker)->done.wait();
}

// A scripted detector for which frames peaking above 0.1 are speech.
inline void install_peak_vad_model() {
  install_scripted_vad_model(ScriptedVadModel{
      .probability = [](std::span<const float> frame, std::size_t) { return signal_levels(frame).peak > 0.1f ? 1.0f : 0.0f; },
      .creation_error = std::nullopt});
}

// What was written to the voice-activity log: messages with their fields, in order.
inline std::vector<std::string> vad_log_lines(const LogCapture& logs) {
  std::vector<std::string> lines;
  for (const auto& r : logs.records()) {
    if (r.target != "kavel_lib::vad") continue;
    std::string line = r.message;
    for (const auto& f : r.fields) line += fmt::format(" {}={}", f.name, f.value);
    lines.push_back(line);
  }
  return lines;
}

// Capture's two calls up to the sessions, counted. Its handle is filled once per process, so every
// test installs these same counters and sets them to zero itself.
struct CallsUp {
  std::atomic<int> session_ends{0};
  std::atomic<int> device_losses{0};
};
inline CallsUp& counted_calls_up() {
  static CallsUp counts;
  static const bool installed = init_capture_app_handle(
      {.end_session = [] { ++counted_calls_up().session_ends; }, .device_lost = [] { ++counted_calls_up().device_losses; }});
  (void)installed;
  return counts;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_all(); }
  void TearDown() override { close_engine(audio_); }

  AudioState audio_;
};

}  // namespace kavel::test_support
