#pragma once
// Cloud transcription through the OpenAI-compatible audio-transcription endpoints of Groq and
// OpenAI, with the user's own API keys kept in the credential store (never in settings, files,
// logs or error texts).
//
// How to use it: a job whose model name starts with "cloud:" is split with
// `parse_cloud_model_name`, its key read with `read_cloud_api_key`, and its samples sent with
// `transcribe_with_cloud` (a blocking request: call it from a worker thread, never the main
// thread). The front end manages the keys through `cloud_commands()`. Log target
// "kavel_lib::cloud_transcribe".
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/command.h"

namespace kavel {

// Provider and model of a job's model name split at ':' ("cloud:openai:whisper-1"): the second
// piece ("groq" when there is no ':' at all) and the third (empty: the provider's default).
struct CloudJobTarget {
  std::string provider;
  std::string model;
};
CloudJobTarget parse_cloud_model_name(std::string_view model_name);

// The transcript of 16 kHz mono samples from the provider, or an error text. No samples: the
// empty text without a request. `model` empty: the provider's default model.
std::expected<std::string, std::string> transcribe_with_cloud(std::string_view provider, std::string_view model,
                                                              std::string_view api_key, std::span<const float> samples,
                                                              std::optional<std::string_view> language);

// ---- API keys ----

// The stored key, trimmed; none when there is no entry, the store fails or the key is blank.
std::optional<std::string> read_cloud_api_key(std::string_view provider);

// Stores (replacing an earlier key), deletes and looks for a provider's key in the credential store.
std::expected<void, std::string> store_cloud_api_key(std::string_view provider, std::string_view api_key);
void delete_cloud_api_key(std::string_view provider);
bool has_cloud_api_key(std::string_view provider);

// store_cloud_api_key, delete_cloud_api_key, has_cloud_api_key, list_cloud_engines and
// validate_cloud_api_key, by their IPC names (shape: core/command.h).
std::span<const CommandSpec> cloud_commands();

}  // namespace kavel
