#pragma once
// Audio capture: one warm input stream per process (PulseAudio on this platform), a processor
// thread that resamples to 16 kHz mono into a pre-roll ring, recordings switched on and off
// over it, the voice-activity analysis of a finished recording, the 16 kHz resampler and WAV.
//
//   AudioState& audio = register_audio_state();                 // once, at start-up
//   ensure_warm_stream(audio, mic);                             // pre-warm
//   begin_recording(audio, mic, auto_stop, session_serial);     // a session's recording
//   finalize_recording(audio);  take_recorded_samples(audio);
//   init_capture_app_handle({...});                             // the sessions' side, at set-up
//
// Every call may come from any thread. Log target "kavel_lib::audio".
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "core/command.h"
#include "vad/vad.h"

struct soxr;

namespace kavel {

inline constexpr std::string_view kAudioLogTarget = "kavel_lib::audio";

// ---- The capture engine ----

// The capture engine's shared state (audio/internal/state.h): one per process, registered at
// start-up and found by every thread that starts, stops or reads a recording.
struct AudioState;
// The process-wide slot: registered once at start-up (a second call returns the first state).
AudioState& register_audio_state();
AudioState* find_audio_state();
// Whether the state is registered: the readiness check of the recording commands' rows.
bool audio_state_registered();

// Opens the stream on `device_name` (absent or blank: the default device) unless the open stream
// already serves exactly that name. On failure the recording switch is cleared and the engine is
// left closed.
std::expected<void, std::string> ensure_warm_stream(AudioState& audio, const std::optional<std::string>& device_name);

// The default capture device's name, when there is one.
std::optional<std::string> default_input_device_name();

// ---- Recordings ----
// The warm stream runs all the time; a recording is a switch plus the recording buffer, seeded
// with the last 500 ms of the pre-roll ring.

// A recording that no dictation session started (the page's start_recording).
inline constexpr std::uint64_t kNoSession = 0;

// Switches recording on (opening the stream when needed) for session `owner_session`, whose end
// alone may take the recording (session serials start at 1). A recording that an ending session
// has not taken yet is waited for first, so the new one never inherits it.
std::expected<void, std::string> begin_recording(AudioState& audio, const std::optional<std::string>& device_name,
                                                 bool auto_stop, std::uint64_t owner_session = kNoSession);
// Whether a recording is switched on.
bool recording_is_on(const AudioState& audio);
// Switches recording off; the stream keeps running and the buffer keeps its samples.
void finalize_recording(AudioState& audio);
// A copy of the recording buffer (empty when its lock is poisoned).
std::vector<float> take_recorded_samples(AudioState& audio);

// The session end's hand-over. claim: whether the current recording was started by session
// `serial` and not handed on yet; when it was, it stays with the caller until hand_over.
bool claim_session_recording(AudioState& audio, std::uint64_t serial);
// The claimed recording's samples (nothing when not claimed); new starts may go ahead after it.
std::vector<float> hand_over_session_recording(AudioState& audio, bool claimed);

// The calls capture makes up to the dictation sessions, which it cannot include: filled once by
// set-up (the first handle wins), read without a lock. Without a handle, an auto-stop only logs
// and a lost microphone only sends "audio-device-disconnected".
struct CaptureAppHandle {
  void (*end_session)() = nullptr;  // an auto-stop fired: end the running session
  void (*device_lost)() = nullptr;  // the microphone of a running recording was lost
};
bool init_capture_app_handle(const CaptureAppHandle& handle);

// ---- The end-of-session analysis ----
// Is there speech in a recording, and where. Accidental taps and silence are rejected; speech is
// trimmed to its frames with a 200 ms margin on each side.

inline constexpr std::size_t kTapLimitSamples = 1920;   // 120 ms
inline constexpr std::size_t kTooShortSamples = 4800;   // 300 ms
inline constexpr std::size_t kTrimMarginSamples = 3200;  // 200 ms

struct TooShort {};
struct NoSpeech {};
struct Speech {
  std::vector<float> samples;
  std::size_t speech_frames = 0;
};
using RecordingAnalysis = std::variant<TooShort, NoSpeech, Speech>;

struct SignalLevels {
  float peak = 0.0f;  // largest absolute sample
  float rms = 0.0f;   // 0 for no samples
};
SignalLevels signal_levels(std::span<const float> samples);

// The first frames of a recording, scored before the analysis: a session end waits 250 ms for
// the last words, and scores what was recorded before that wait meanwhile.
struct ScoredFrame {
  VadFrameResult vad;
  bool speech = false;  // by the model or by its energy
};
struct AnalysisHeadStart {
  std::vector<float> gained;            // the model's input for `frames`, whole frames from the start
  std::optional<VadDetector> detector;  // its recurrent state after them; none: nothing scored
  std::vector<ScoredFrame> frames;
};

// Gains `recorded` with `sensitivity` as the analysis will and scores its whole frames until
// `deadline`, writing no log lines.
AnalysisHeadStart score_recording_ahead(std::span<const float> recorded, float sensitivity, float vad_threshold,
                                        MonoClock::time_point deadline);

// `samples` are the gained recording. A head start is taken where it scored exactly these
// samples with this threshold, so the outcome and the log lines are those of a full scan;
// otherwise every frame is scored here. Fails only when no voice-activity detector can be created.
std::expected<RecordingAnalysis, std::string> analyze_recording(std::span<const float> samples, float vad_threshold,
                                                                AnalysisHeadStart head_start = {});

// ---- Resampling to 16 kHz, for decoded files ----
//   auto r = create_resampler(48000);          // passthrough when the rate is already 16000
//   auto out = resampler_process(*r, packet);  // any packet size; the remainder is kept
//   auto tail = resampler_flush(*r);           // once, at the end of the stream
// The conversion is libsoxr's quick mode: a cubic through 4 neighbouring input samples, no
// filter. Input is converted in fixed 1024-sample chunks so the output does not depend on how
// the caller cuts the stream into packets.

struct SoxrDeleter {
  void operator()(soxr* converter) const;
};

struct Resampler16k {
  static constexpr std::size_t chunk_size = 1024;
  // Null in passthrough (input already at 16 kHz).
  std::unique_ptr<soxr, SoxrDeleter> converter;
  // Input not yet converted: always fewer than chunk_size samples between calls.
  std::vector<float> pending;
  double ratio = 1.0;  // output rate over input rate
};

// The highest input rate accepted (8 times 96 kHz); a higher one fails at creation.
inline constexpr std::uint32_t kMaxResamplerInputRate = 768000;

std::expected<Resampler16k, std::string> create_resampler(std::uint32_t input_rate);
std::expected<std::vector<float>, std::string> resampler_process(Resampler16k& r, std::span<const float> mono);
std::expected<std::vector<float>, std::string> resampler_flush(Resampler16k& r);

// ---- WAV ----

// 16 kHz mono 16-bit PCM WAV, the one encoder for saved recordings and cloud uploads: a 44-byte
// RIFF/WAVE header followed by the samples, little-endian.
std::string encode_wav_16k_mono(std::span<const float> samples);

// ---- Commands ----

// start_recording, stop_recording, list_input_devices, save_last_recording, and
// choose_recording_path (asks with the save dialog; replies the chosen path, null when the user
// cancelled) (core/command.h).
std::span<const CommandSpec> audio_commands();

}  // namespace kavel
