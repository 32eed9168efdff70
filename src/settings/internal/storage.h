#pragma once
// Where models live, how a model name becomes a file path, and the credential-store entries
// that hold every secret of the application.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model_name.h"
#include "platform/credentials.h"

namespace kavel {

inline constexpr std::string_view kDefaultModelFileName = "ggml-base.en-q5_1.bin";

// The per-user models folder: APPDATA/Kavel/models when APPDATA is set, else the "models"
// folder of the application configuration folder (both created when missing; a failure to
// create is ignored), else the relative path resources/models. Never fails.
std::filesystem::path models_dir();

// Where a model file called `file_name` may lie, in search order: the models folder, then
// <resource>/resources/models, <resource>/models, <cwd>/native/resources/models and
// <cwd>/resources/models (a folder the platform cannot report is skipped). Never empty: the
// models-folder path comes first.
std::vector<std::filesystem::path> model_file_candidates(const std::filesystem::path& file_name);

// The path of the model called `name`. A cloud engine id comes back unchanged. Otherwise the
// first existing one of: the models folder, <resource>/resources/models, <resource>/models,
// <cwd>/native/resources/models, <cwd>/resources/models, <config>/models, each joined with the
// name; when none exists, the models-folder path. A name that is not a valid model name
// (core/model_name.h) is looked up as the default model instead. Never fails.
std::filesystem::path resolve_model_path(std::string_view name);

// ---- Credential entries ----

inline constexpr std::string_view kCredentialService = "Kavel";
inline constexpr std::string_view kRefreshTokenUserName = "firebase_refresh_token";
inline constexpr std::string_view kMcpTokenUserName = "kavel_mcp_bearer_token";

// The store's limits, counted in UTF-16 code units as the Windows store counts them.
inline constexpr std::size_t kMaxCredentialUserNameUnits = 513;
inline constexpr std::size_t kMaxCredentialSecretUnits = 1280;  // 2560 bytes as UTF-16

// Names one credential; making it touches nothing in the store.
struct CredentialEntry {
  std::string service;
  std::string user_name;
};

using CredentialError = platform::CredentialError;
using CredentialErrorKind = platform::CredentialErrorKind;

// The entry for service "Kavel" and `user_name`, used exactly as passed. Fails when the name
// is not valid UTF-8 or longer than the store's limit.
std::expected<CredentialEntry, std::string> credential_entry(std::string_view user_name);

// The user name of a cloud provider's API key: "kavel_<provider>_api_key", the provider id
// lower-cased (full Unicode mapping), so "Groq" and "groq" name the same credential.
std::string cloud_api_key_user_name(std::string_view provider);

// Creates or replaces the secret. Refused (kind Failed) when it is not valid UTF-8 or longer
// than the store's limit.
std::expected<void, CredentialError> store_secret(const CredentialEntry& entry, std::string_view secret);

// The stored secret; kind NotFound when there is none.
std::expected<std::string, CredentialError> read_secret(const CredentialEntry& entry);

// Removes the credential; kind NotFound when there is none.
std::expected<void, CredentialError> delete_credential(const CredentialEntry& entry);

}  // namespace kavel
