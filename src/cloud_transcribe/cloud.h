#pragma once
// Cloud transcription through the OpenAI-compatible audio-transcription endpoints of Groq and
// OpenAI, with the user's own API keys kept in the credential store (never in settings, files,
// logs or error texts).
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kavel {

struct CloudEngine {
  std::string_view provider;
  std::string_view model_id;
  std::string_view display_name;
  std::string_view default_model;
  std::string_view default_base_url;
  std::string_view base_url_variable;  // a loopback address here replaces the base (tests)
  std::string_view path;
};

inline constexpr std::array<CloudEngine, 2> CLOUD_ENGINES = {{
    {"groq", "cloud:groq:whisper-large-v3-turbo", "Groq Turbo (whisper-large-v3-turbo)", "whisper-large-v3-turbo",
     "https://api.groq.com", "KAVEL_GROQ_URL", "/openai/v1/audio/transcriptions"},
    {"openai", "cloud:openai:whisper-1", "OpenAI Cloud (whisper-1)", "whisper-1", "https://api.openai.com",
     "KAVEL_OPENAI_URL", "/v1/audio/transcriptions"},
}};

// The row that serves a provider: Groq for "groq" in any case, OpenAI for every other id.
const CloudEngine& cloud_engine_for(std::string_view provider);

// The full endpoint URL of a row.
std::string cloud_endpoint(const CloudEngine& engine);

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

// The five commands of the front end; replies as the command dispatcher sends them.
struct CloudEngineInfo {
  std::string provider;
  std::string model_id;
  std::string display_name;
  bool has_api_key = false;
  std::string endpoint;
};
nlohmann::ordered_json to_json(const CloudEngineInfo& info);

std::expected<void, std::string> store_cloud_api_key(std::string_view provider, std::string_view api_key);
void delete_cloud_api_key(std::string_view provider);
bool has_cloud_api_key(std::string_view provider);
std::vector<CloudEngineInfo> list_cloud_engines();
// Sends 0.2 s of silence with the key: true for a 2xx or 400 reply (the key was accepted).
std::expected<bool, std::string> validate_cloud_api_key(std::string_view provider, std::string_view api_key);

}  // namespace kavel
