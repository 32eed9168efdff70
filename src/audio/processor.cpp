#include "audio/internal/processor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <future>

#include "audio/internal/auto_stop.h"
#include "audio/audio.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/threads.h"
#include "platform/shell.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr auto kLevelInterval = std::chrono::milliseconds(30);

struct ProcessorSettings {
  float vad_threshold = 0.25f;
  float whisper_sensitivity = 1.5f;
  bool whisper_mode = true;
};

ProcessorSettings read_processor_settings() {
  const auto settings = settings_snapshot_or_none(find_settings_state());
  if (!settings) return {};
  return {settings->vad_threshold, settings->whisper_sensitivity, settings->whisper_mode};
}

float stereo_sample(float l, float r) {
  if (l * r < -0.00001f) return std::fabs(r) > 1.5f * std::fabs(l) ? r : l;
  if (std::fabs(l) > 0.008f && std::fabs(r) < 0.0008f) return l;
  if (std::fabs(l) < 0.0008f && std::fabs(r) > 0.008f) return r;
  return (l + r) * 0.5f;
}

void store_output(AudioProcessor& p, std::span<const float> out, bool recording) {
  if (out.empty()) return;
  if (auto preroll = p.context.preroll->lock()) push_preroll(**preroll, out);
  if (!recording) return;
  if (auto buffer = p.context.recording->lock()) push_recording(**buffer, out);
  vad_auto_stop_feed(p.auto_stop, out);
}

// Picks up a recording begun since the last packet: its own auto-stop flag, clean counters.
void follow_recording_start(AudioProcessor& p) {
  const std::uint64_t generation = p.context.recording_start->generation.load();
  if (generation == p.seen_generation) return;
  p.seen_generation = generation;
  rearm_auto_stop(p.auto_stop, p.context.recording_start->auto_stop.load());
}

}  // namespace

void process_audio_packet(AudioProcessor& p, std::span<const float> interleaved) {
  if (interleaved.empty()) return;
  std::vector<float> mono = downmix_to_mono(interleaved, p.context.channels);
  remove_dc(mono, p.dc_coefficient, p.signal);
  const float level = update_level_meter(mono, p.signal);
  const bool recording = p.context.is_recording->load();
  if (recording) {
    follow_recording_start(p);
    const auto now = mono_now();
    if (now - p.last_emission >= kLevelInterval) {
      (void)emit_audio_level(level);
      p.last_emission = std::max(p.last_emission, mono_now());
    }
  }
  auto out = resampler_process(p.resampler, mono);
  if (!out) return;
  store_output(p, *out, recording);
}

void finish_audio_processor(AudioProcessor& p) {
  if (auto out = resampler_flush(p.resampler); out && !out->empty()) {
    const bool recording = p.context.is_recording->load();
    if (recording) follow_recording_start(p);
    store_output(p, *out, recording);
  }
  log_info(kAudioLogTarget, "Audio worker thread completed processing and flushed cleanly");
}

std::vector<float> downmix_to_mono(std::span<const float> interleaved, std::uint16_t channels) {
  if (channels < 2) return std::vector<float>(interleaved.begin(), interleaved.end());
  const std::size_t frames = interleaved.size() / channels;
  std::vector<float> mono(frames);
  if (channels == 2) {
    for (std::size_t i = 0; i < frames; ++i) mono[i] = stereo_sample(interleaved[2 * i], interleaved[2 * i + 1]);
    return mono;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
    mono[i] = sum / static_cast<float>(channels);
  }
  return mono;
}

float dc_filter_coefficient(std::uint32_t sample_rate) {
  return std::clamp(1.0f + (-471.23892f / static_cast<float>(sample_rate)), 0.95f, 0.999f);
}

void remove_dc(std::span<float> mono, float coefficient, SignalState& state) {
  for (float& x : mono) {
    const float y = x - state.x_prev + coefficient * state.y_prev;
    state.x_prev = x;
    state.y_prev = y;
    x = y;
  }
}

float update_level_meter(std::span<const float> mono, SignalState& state) {
  double sum = 0.0;
  for (float y : mono) sum += static_cast<double>(y) * y;
  const float rms = static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(mono.size(), 1))));
  float& nf = state.noise_floor;
  nf = nf > rms ? 0.95f * nf + 0.05f * rms : 0.996f * nf + 0.004f * rms;
  nf = std::clamp(nf, 0.0001f, 0.05f);
  const float gain = std::clamp(0.05f / std::max(2.5f * nf, 0.002f), 10.0f, 64.0f);
  const float level = std::clamp(std::pow(gain * std::max(rms - nf, 0.0f) * 1.8f, 0.55f), 0.0f, 1.0f);
  float& s = state.smoothed_level;
  s = level > s ? 0.15f * s + 0.85f * level : 0.82f * s + 0.18f * level;
  return s;
}

void push_preroll(PreRollBuffer& preroll, std::span<const float> samples) {
  for (float x : samples) {
    if (preroll.ring.size() >= preroll.max_len && !preroll.ring.empty()) preroll.ring.pop_front();
    preroll.ring.push_back(x);
  }
}

void push_recording(std::deque<float>& recording, std::span<const float> samples) {
  recording.insert(recording.end(), samples.begin(), samples.end());
  if (recording.size() > kRecordingMaxSamples) {
    recording.erase(recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(recording.size() - kRecordingMaxSamples));
  }
}

std::expected<void, std::string> emit_audio_level(float level) {
  return platform::emit_event("audio-level", to_json_compact(f32_json(level)));
}

std::expected<AudioProcessor, std::string> create_audio_processor(AudioWorkerContext context) {
  auto resampler = create_resampler(context.sample_rate);
  if (!resampler) return std::unexpected(fmt::format("Failed to create resample pipeline: {}", resampler.error()));
  const ProcessorSettings settings = read_processor_settings();
  const float dc = dc_filter_coefficient(context.sample_rate);
  const std::uint64_t generation = context.recording_start->generation.load();
  AudioProcessor p{std::move(context),
                   std::move(*resampler),
                   create_auto_stop_state(settings.vad_threshold, settings.whisper_sensitivity, settings.whisper_mode),
                   {},
                   dc,
                   mono_now(),
                   generation};
  // A recording already running when this stream opened (a rebuild inside begin_recording) is
  // the one the current generation names.
  p.auto_stop.auto_stop = p.context.recording_start->auto_stop.load();
  return p;
}

void audio_worker_loop(AudioWorkerContext context) {
  auto processor = create_audio_processor(std::move(context));
  if (!processor) {
    log_error(kAudioLogTarget, processor.error());
    return;
  }
  while (auto packet = processor->context.frames.recv()) process_audio_packet(*processor, *packet);
  finish_audio_processor(*processor);
}

std::expected<ProcessorHandle, std::string> start_audio_processor(AudioWorkerContext context) {
  std::promise<void> done;
  ProcessorHandle handle{done.get_future().share()};
  // The promise is kept (and so fulfilled or broken) by the thread body: a thread that cannot
  // start breaks it at once, which counts as ended too.
  auto started = spawn_named("kavel-audio-processor", [context = std::move(context), done = std::move(done)]() mutable {
    struct Signal {
      std::promise<void>& done;
      ~Signal() { done.set_value(); }
    } signal{done};
    audio_worker_loop(std::move(context));
  });
  if (!started) return std::unexpected(started.error());
  return handle;
}

}  // namespace kavel
