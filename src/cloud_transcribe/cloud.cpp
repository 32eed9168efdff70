#include "cloud_transcribe/internal/cloud.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "audio/audio.h"
#include "core/http.h"
#include "core/log.h"
#include "core/service_url.h"
#include "core/strings.h"
#include "core/unicode.h"
#include "secrets/secrets.h"

namespace kavel {

namespace {

constexpr std::string_view kTarget = "kavel_lib::cloud_transcribe";
constexpr std::chrono::seconds kTranscribeTimeout{45};
constexpr std::chrono::seconds kValidateTimeout{10};
constexpr std::size_t kValidationSamples = 3200;

// "429 Too Many Requests", or the bare code when it has no registered reason phrase.
std::string status_text(int status) {
  const auto reason = reason_phrase(status);
  return reason.empty() ? fmt::format("{}", status) : fmt::format("{} {}", status, reason);
}

HttpRequest authorised_post(const CloudEngine& engine, std::string_view api_key, std::chrono::seconds timeout) {
  HttpRequest request;
  request.url = cloud_endpoint(engine);
  request.headers.push_back({"Authorization", fmt::format("Bearer {}", trim(api_key))});
  request.timeout = timeout;
  return request;
}

MultipartPart wav_part(std::string wav, std::string file_name) {
  return {.name = "file", .data = std::move(wav), .file_name = std::move(file_name), .content_type = "audio/wav"};
}

MultipartPart text_part(std::string name, std::string value) {
  return {.name = std::move(name), .data = std::move(value), .file_name = {}, .content_type = {}};
}

std::optional<CredentialEntry> key_entry(std::string_view provider) {
  auto entry = credential_entry(cloud_api_key_user_name(provider));
  if (!entry) return std::nullopt;
  return *entry;
}

}  // namespace

const CloudEngine& cloud_engine_for(std::string_view provider) {
  return to_lower(provider) == "groq" ? CLOUD_ENGINES[0] : CLOUD_ENGINES[1];
}

std::string cloud_endpoint(const CloudEngine& engine) {
  return service_base_url(engine.base_url_variable, engine.default_base_url) + std::string(engine.path);
}

CloudJobTarget parse_cloud_model_name(std::string_view model_name) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t colon = model_name.find(':', start);
    pieces.push_back(model_name.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  CloudJobTarget target;
  target.provider = pieces.size() > 1 ? std::string(pieces[1]) : "groq";
  if (pieces.size() > 2) target.model = std::string(pieces[2]);
  return target;
}

std::expected<std::string, std::string> transcribe_with_cloud(std::string_view provider, std::string_view model,
                                                              std::string_view api_key, std::span<const float> samples,
                                                              std::optional<std::string_view> language) {
  if (samples.empty()) return std::string();
  const CloudEngine& engine = cloud_engine_for(provider);
  const std::string model_sent(model.empty() ? engine.default_model : model);

  std::vector<MultipartPart> parts;
  parts.push_back(wav_part(encode_wav_16k_mono(samples), "dictation.wav"));
  parts.push_back(text_part("model", model_sent));
  parts.push_back(text_part("response_format", "text"));
  if (language) {
    const std::string_view code = trim(*language);
    if (!code.empty() && !equals_ignoring_ascii_case(code, "auto")) parts.push_back(text_part("language", std::string(code)));
  }

  log_info(kTarget, "Sending encrypted audio to cloud Whisper endpoint",
           {{"provider", std::string(provider)}, {"model", model_sent}, {"samples", fmt::format("{}", samples.size())}});
  const auto response = http_post_multipart(authorised_post(engine, api_key, kTranscribeTimeout), parts);
  if (!response) return std::unexpected(fmt::format("Cloud transcription HTTP request failed: {}", response.error()));

  const std::string body = to_valid_utf8(response->body);
  if (response->status < 200 || response->status > 299) {
    log_error(kTarget, "Cloud API error response", {{"status", status_text(response->status)}, {"err", body}});
    return std::unexpected(fmt::format("Cloud API error ({}): {}", status_text(response->status), body));
  }
  return std::string(trim(body));
}

std::optional<std::string> read_cloud_api_key(std::string_view provider) {
  const auto entry = key_entry(provider);
  if (!entry) return std::nullopt;
  const auto secret = read_secret(*entry);
  if (!secret) return std::nullopt;
  const std::string_view key = trim(*secret);
  if (key.empty()) return std::nullopt;
  return std::string(key);
}

nlohmann::ordered_json to_json(const CloudEngineInfo& info) {
  nlohmann::ordered_json json;
  json["provider"] = info.provider;
  json["model_id"] = info.model_id;
  json["display_name"] = info.display_name;
  json["has_api_key"] = info.has_api_key;
  json["endpoint"] = info.endpoint;
  return json;
}

std::expected<void, std::string> store_cloud_api_key(std::string_view provider, std::string_view api_key) {
  const auto entry = credential_entry(cloud_api_key_user_name(provider));
  if (!entry) return std::unexpected(fmt::format("Credential manager access failed: {}", entry.error()));
  if (auto stored = store_secret(*entry, api_key); !stored) {
    return std::unexpected(fmt::format("Failed to store API key: {}", stored.error().message));
  }
  log_info(kTarget, "Stored cloud API key in Windows Credential Manager", {{"provider", std::string(provider)}});
  return {};
}

void delete_cloud_api_key(std::string_view provider) {
  if (const auto entry = key_entry(provider)) (void)delete_credential(*entry);
  log_info(kTarget, "Deleted cloud API key from Windows Credential Manager", {{"provider", std::string(provider)}});
}

bool has_cloud_api_key(std::string_view provider) { return read_cloud_api_key(provider).has_value(); }

std::vector<CloudEngineInfo> list_cloud_engines() {
  std::vector<CloudEngineInfo> engines;
  for (const auto& engine : CLOUD_ENGINES) {
    engines.push_back({std::string(engine.provider), std::string(engine.model_id), std::string(engine.display_name),
                       has_cloud_api_key(engine.provider), cloud_endpoint(engine)});
  }
  return engines;
}

std::expected<bool, std::string> validate_cloud_api_key(std::string_view provider, std::string_view api_key) {
  if (trim(api_key).empty()) return std::unexpected("API key cannot be empty");
  const CloudEngine& engine = cloud_engine_for(provider);
  const std::vector<float> silence(kValidationSamples, 0.0f);
  const MultipartPart parts[] = {wav_part(encode_wav_16k_mono(silence), "test_ping.wav"),
                                 text_part("model", std::string(engine.default_model)),
                                 text_part("response_format", "text")};
  const auto response = http_post_multipart(authorised_post(engine, api_key, kValidateTimeout), parts);
  if (!response) return std::unexpected(fmt::format("Network request failed: {}", response.error()));
  if ((response->status >= 200 && response->status <= 299) || response->status == 400) return true;
  if (response->status == 401) return std::unexpected("Invalid API key (401 Unauthorized)");
  return std::unexpected(
      fmt::format("Provider returned {}: {}", status_text(response->status), to_valid_utf8(response->body)));
}

}  // namespace kavel
