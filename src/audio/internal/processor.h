// The thread "kavel-audio-processor": one per open stream. For every captured buffer it
// downmixes to mono, removes DC, meters the level ("audio-level" while recording), converts to
// 16 kHz, appends to the pre-roll ring and, while recording, to the recording and to auto-stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/internal/auto_stop.h"
#include "audio/internal/capture.h"
#include "audio/audio.h"
#include "audio/internal/state.h"
#include "core/clock.h"

namespace kavel {

struct AudioWorkerContext {
  FrameReceiver frames;
  std::shared_ptr<std::atomic<bool>> is_recording;
  std::shared_ptr<PoisonableMutex<PreRollBuffer>> preroll;
  std::shared_ptr<PoisonableMutex<std::deque<float>>> recording;
  std::shared_ptr<RecordingStart> recording_start;
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 16000;
};

// Starts the thread; its handle becomes ready when the loop has ended.
std::expected<ProcessorHandle, std::string> start_audio_processor(AudioWorkerContext context);
void audio_worker_loop(AudioWorkerContext context);

// ---- the signal steps, in the order the loop runs them ----

// Interleaved frames to mono; a trailing partial frame is dropped. Stereo prefers a live channel
// over averaging it with a dead or opposite-polarity one.
std::vector<float> downmix_to_mono(std::span<const float> interleaved, std::uint16_t channels);

// The one-pole DC filter's coefficient for a 75 Hz corner, clamped to [0.95, 0.999].
float dc_filter_coefficient(std::uint32_t sample_rate);

// Filter and meter state; never reset while a stream lives.
struct SignalState {
  float x_prev = 0.0f;
  float y_prev = 0.0f;
  float noise_floor = 0.003f;
  float smoothed_level = 0.0f;
};

void remove_dc(std::span<float> mono, float coefficient, SignalState& state);
// Updates the noise floor and the smoothed level from one packet; returns the smoothed level.
float update_level_meter(std::span<const float> mono, SignalState& state);

// Everything the loop carries from packet to packet.
struct AudioProcessor {
  AudioWorkerContext context;
  Resampler16k resampler;
  AutoStopState auto_stop;
  SignalState signal;
  float dc_coefficient = 1.0f;
  MonoClock::time_point last_emission;
  std::uint64_t seen_generation = 0;
};

// Fails when no converter can be made for the stream's rate.
std::expected<AudioProcessor, std::string> create_audio_processor(AudioWorkerContext context);
void process_audio_packet(AudioProcessor& processor, std::span<const float> interleaved);
// Flushes the converter into the buffers at the end of the stream.
void finish_audio_processor(AudioProcessor& processor);

// Appends to the ring, dropping the oldest beyond its maximum.
void push_preroll(PreRollBuffer& preroll, std::span<const float> samples);
// Appends to the recording, keeping only the newest kRecordingMaxSamples.
void push_recording(std::deque<float>& recording, std::span<const float> samples);

// "audio-level" with the level as a bare JSON number (null when not finite).
std::expected<void, std::string> emit_audio_level(float level);

}  // namespace kavel
