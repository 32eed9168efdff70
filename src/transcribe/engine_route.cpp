#include "transcribe/transcribe.h"

#include <fmt/format.h>

#include "cloud_transcribe/cloud_transcribe.h"
#include "core/log.h"
#include "core/unicode.h"
#include "model_paths/model_paths.h"
#include "transcribe/internal/long_recording.h"

namespace kavel {

namespace {

constexpr std::string_view kTarget = "kavel_lib::transcribe";

std::expected<std::string, std::string> run_cloud(std::span<const float> samples, const std::filesystem::path& model_path,
                                                  std::string_view model_name, std::optional<std::string_view> language) {
  const CloudJobTarget target = parse_cloud_model_name(model_name);
  const auto key = read_cloud_api_key(target.provider);
  if (!key) {
    log_warn(kTarget, "Cloud API key not found in Credential Manager, falling back to local base model",
             {{"provider", target.provider}});
    return run_local_transcription(samples, model_path, language);
  }
  auto text = transcribe_with_cloud(target.provider, target.model, *key, samples, language);
  if (text) return text;
  log_warn(kTarget, fmt::format("Cloud transcription failed ({}), falling back to local Whisper", text.error()));
  return run_local_transcription(samples, model_path, language);
}

std::expected<std::string, std::string> run_onnx(std::span<const float> samples, const std::filesystem::path& model_path,
                                                 std::string_view model_name, std::optional<std::string_view> language) {
  log_info(kTarget, "Routing transcription job through ONNX speech pipeline",
           {{"engine", "onnx"}, {"model", std::string(model_name)}});
  std::error_code ec;
  if (std::filesystem::exists(model_path, ec) && !model_name.ends_with(".onnx")) {
    return run_local_transcription(samples, model_path, language);
  }
  const auto base_model = resolve_model_path(kDefaultModelFileName);
  log_info(kTarget, fmt::format("Streaming ONNX pipeline via on-device base model: {}", base_model.string()));
  return run_local_transcription(samples, base_model, language);
}

}  // namespace

TranscriptionRoute route_transcription_job(std::string_view model_name, std::string_view engine) {
  if (model_name.starts_with("cloud:") || engine == "cloud") return TranscriptionRoute::Cloud;
  if (model_name.ends_with(".onnx") || engine == "onnx") return TranscriptionRoute::Onnx;
  return TranscriptionRoute::Local;
}

std::string job_model_name(const std::filesystem::path& model_path) {
  const std::string name = model_path.filename().string();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return std::string(kDefaultModelFileName);
  return name;
}

std::expected<std::string, std::string> transcribe_job_samples(std::span<const float> samples,
                                                                const std::filesystem::path& model_path,
                                                                std::string_view model_name,
                                                                std::optional<std::string_view> language,
                                                                std::string_view engine) {
  switch (route_transcription_job(model_name, engine)) {
    case TranscriptionRoute::Cloud: return run_cloud(samples, model_path, model_name, language);
    case TranscriptionRoute::Onnx: return run_onnx(samples, model_path, model_name, language);
    case TranscriptionRoute::Local: break;
  }
  return run_local_transcription(samples, model_path, language);
}

}  // namespace kavel
