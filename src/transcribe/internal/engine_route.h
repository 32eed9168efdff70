#pragma once
// How the worker turns a job's samples into a transcript: by the model name and the engine
// preference to a cloud engine (falling back to local Whisper when the key is missing or the
// request fails), to local Whisper, or through the ONNX route, which runs local Whisper too.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavel {

enum class TranscriptionRoute { Cloud, Onnx, Local };

// Exact, case-sensitive tests in this order: a "cloud:" model name, the engine "cloud", a
// ".onnx" model name, the engine "onnx"; anything else is local.
TranscriptionRoute route_transcription_job(std::string_view model_name, std::string_view engine);

// The file name of the job's model path when it has one that is UTF-8, else the default
// model's name.
std::string job_model_name(const std::filesystem::path& model_path);

// Runs the route for one job; an error only when local Whisper, the last resort, fails.
std::expected<std::string, std::string> transcribe_job_samples(std::span<const float> samples,
                                                                const std::filesystem::path& model_path,
                                                                std::string_view model_name,
                                                                std::optional<std::string_view> language,
                                                                std::string_view engine);

}  // namespace kavel
