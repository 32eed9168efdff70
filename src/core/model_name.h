#pragma once
// The rule for model names that come from outside (commands, settings files): such a name is
// later joined to model folders, so "../x" or an absolute path would reach any file.
#include <expected>
#include <string>
#include <string_view>

namespace kavel {

// The file of the bundled Whisper model, the model a fresh installation dictates with.
inline constexpr std::string_view kDefaultModelFileName = "ggml-base.en-q5_1.bin";

// True for a name that may be joined to a folder: a bare file name (not empty, not "." or
// "..", no '/', '\\' or NUL), or a cloud engine id beginning with "cloud:".
bool is_valid_model_name(std::string_view name);

// Nothing for a valid name; else the refusal a command answers with: "Invalid model name
// '<name>': expected a model file name or a cloud engine id".
std::expected<void, std::string> check_model_name(std::string_view name);

}  // namespace kavel
