#include <onnxruntime_cxx_api.h>

#include <mutex>
#include <optional>

#include "core/log.h"
#include "vad/internal/embedded_model.h"
#include "vad/internal/silero_session.h"

namespace kavel {

namespace {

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

}  // namespace

const std::expected<std::shared_ptr<VadSession>, std::string>& silero_session() {
  static const auto session = build_session();
  return session;
}

std::expected<float, std::string> run_silero(VadSession& s, const float* frame, std::array<float, kVadStateSize>& state,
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

}  // namespace kavel
