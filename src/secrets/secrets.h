#pragma once
// The application's secrets (the sign-in refresh token, the MCP bearer token, the cloud
// engines' API keys), kept in the platform's per-user credential store under service "Kavel".
//
// How to use it:
//   auto entry = credential_entry(kMcpTokenUserName);  // names the credential, touches nothing
//   auto secret = read_secret(*entry);                 // kind NotFound when none is stored
//   store_secret(*entry, token);  delete_credential(*entry);
// The store's size limits are applied here the same way on every platform, so a secret another
// platform would refuse is refused everywhere. No secret is ever logged or put into an error
// text. Every call may come from any thread.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/credentials.h"

namespace kavel {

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
