#pragma once
// The provider table and the front end's view of the cloud engines, inside the module only.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud_transcribe/cloud_transcribe.h"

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

// ---- the front end's view: what the commands reply ----

struct CloudEngineInfo {
  std::string provider;
  std::string model_id;
  std::string display_name;
  bool has_api_key = false;
  std::string endpoint;
};
nlohmann::ordered_json to_json(const CloudEngineInfo& info);

std::vector<CloudEngineInfo> list_cloud_engines();
// Sends 0.2 s of silence with the key: true for a 2xx or 400 reply (the key was accepted).
std::expected<bool, std::string> validate_cloud_api_key(std::string_view provider, std::string_view api_key);

}  // namespace kavel
