#include "vad/vad.h"

#include <onnxruntime_cxx_api.h>

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "core/log.h"
#include "vad/embedded_model.h"
#include "vad/vad_seam.h"

namespace kavel {

namespace {

constexpr std::string_view kTarget = "kavel_lib::vad";
constexpr const char* kInputNames[] = {"input", "state", "sr"};
constexpr const char* kOutputNames[] = {"output", "stateN"};
constexpr std::array<int64_t, 2> kFrameShape{1, static_cast<int64_t>(kVadFrameSamples)};
constexpr std::array<int64_t, 3> kStateShape{2, 1, 128};
constexpr std::array<int64_t, 2> kOutputShape{1, 1};

void route_runtime_log(void*, OrtLoggingLevel severity, const char*, const char*, const char*, const char* message) {
  const LogLevel level = severity >= ORT_LOGGING_LEVEL_ERROR     ? LogLevel::Error
                         : severity == ORT_LOGGING_LEVEL_WARNING ? LogLevel::Warn
                         : severity == ORT_LOGGING_LEVEL_INFO    ? LogLevel::Info
                                                                 : LogLevel::Debug;
  log_engine_text(level, "kavel_lib::onnxruntime", message);
  log_engine_text(level, "kavel_lib::onnxruntime", "\n");
}

}  // namespace

// The environment and the session live until the process ends: the runtime's own global state
// is torn down in an order that makes releasing them at exit unsafe.
struct VadSession {
  Ort::Env env{ORT_LOGGING_LEVEL_WARNING, "kavel-vad", route_runtime_log, nullptr};
  Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  std::optional<Ort::Session> session;
  std::mutex run_lock;
};

namespace {

std::expected<std::shared_ptr<VadSession>, std::string> build_session() {
  try {
    auto* owned = new VadSession();
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.SetIntraOpNumThreads(1);
    options.SetInterOpNumThreads(1);
    const auto model = embedded_silero_model();
    owned->session.emplace(owned->env, model.data(), model.size(), options);
    return std::shared_ptr<VadSession>(owned, [](VadSession*) {});
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

const std::expected<std::shared_ptr<VadSession>, std::string>& vad_session() {
  static const auto session = build_session();
  return session;
}

std::mutex g_scripted_mutex;
std::shared_ptr<const ScriptedVadModel> g_scripted;  // guarded by g_scripted_mutex

std::shared_ptr<const ScriptedVadModel> installed_scripted_model() {
  std::lock_guard lock(g_scripted_mutex);
  return g_scripted;
}

// Runs the model on one full frame; the new state is written to `next_state`.
std::expected<float, std::string> run_model(VadSession& s, const float* frame, std::array<float, kVadStateSize>& state,
                                            std::array<float, kVadStateSize>& next_state) {
  try {
    int64_t rate = kVadSampleRate;
    float probability = 0.0f;
    std::array<Ort::Value, 3> inputs{
        Ort::Value::CreateTensor<float>(s.memory, const_cast<float*>(frame), kVadFrameSamples, kFrameShape.data(),
                                        kFrameShape.size()),
        Ort::Value::CreateTensor<float>(s.memory, state.data(), state.size(), kStateShape.data(), kStateShape.size()),
        Ort::Value::CreateTensor<int64_t>(s.memory, &rate, 1, nullptr, 0)};
    std::array<Ort::Value, 2> outputs{
        Ort::Value::CreateTensor<float>(s.memory, &probability, 1, kOutputShape.data(), kOutputShape.size()),
        Ort::Value::CreateTensor<float>(s.memory, next_state.data(), next_state.size(), kStateShape.data(),
                                        kStateShape.size())};
    std::lock_guard lock(s.run_lock);
    s.session->Run(Ort::RunOptions{nullptr}, kInputNames, inputs.data(), inputs.size(), kOutputNames, outputs.data(),
                   outputs.size());
    return probability;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

float evaluate_probability(VadDetector& detector, const float* frame) {
  if (detector.scripted) {
    return detector.scripted->probability(std::span<const float>(frame, kVadFrameSamples), detector.frames_since_reset);
  }
  std::array<float, kVadStateSize> next_state;
  auto probability = run_model(*detector.session, frame, detector.state, next_state);
  if (!probability) {
    log_error(kTarget, "Silero VAD model run failed; counting the frame as speech", {{"error", probability.error()}});
    return 1.0f;
  }
  detector.state = next_state;
  return *probability;
}

}  // namespace

void install_scripted_vad_model(std::optional<ScriptedVadModel> model) {
  std::lock_guard lock(g_scripted_mutex);
  g_scripted = model ? std::make_shared<const ScriptedVadModel>(std::move(*model)) : nullptr;
}

std::expected<VadDetector, std::string> create_vad_detector(float threshold) {
  VadDetector detector;
  detector.threshold = threshold;
  if (auto scripted = installed_scripted_model()) {
    if (scripted->creation_error) return std::unexpected(*scripted->creation_error);
    detector.scripted = std::move(scripted);
  } else {
    const auto& session = vad_session();
    if (!session) return std::unexpected(session.error());
    detector.session = *session;
  }
  log_info(kTarget, "Initialized Silero VAD detector (16 kHz, 512-sample frames)", {{"threshold", fmt::format("{}", threshold)}});
  return detector;
}

void reset_vad_detector(VadDetector& detector) {
  detector.state.fill(0.0f);
  detector.frames_since_reset = 0;
}

VadFrameResult vad_evaluate_frame(VadDetector& detector, std::span<const float> frame) {
  std::array<float, kVadFrameSamples> padded{};
  const float* data = frame.data();
  if (frame.size() != kVadFrameSamples) {
    std::copy_n(frame.begin(), std::min(frame.size(), kVadFrameSamples), padded.begin());
    data = padded.data();
  }
  const float probability = evaluate_probability(detector, data);
  ++detector.frames_since_reset;
  const bool is_speech = probability >= detector.threshold;
  log_debug(kTarget, "VAD 512-frame evaluated", {{"prob", fmt::format("{}", probability)}, {"is_speech", is_speech ? "true" : "false"}});
  return {is_speech, probability};
}

}  // namespace kavel
