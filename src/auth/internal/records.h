#pragma once
// The reply records of the product web site and the identity service, read leniently: unknown
// keys ignored, optional keys null or missing, a repeated key (either form of a key counts) or a
// missing required key makes the whole reply unreadable. Internal to the auth module.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::auth_records {

struct ExchangeApiResponse {
  std::optional<std::string> custom_token;
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> photo_url;
  std::optional<std::string> error;
};

struct FirebaseCustomTokenResponse {
  std::string id_token;
  std::string refresh_token;
  std::string expires_in;
  std::optional<std::string> local_id;
};

struct FirebaseRefreshResponse {
  std::string id_token;
  std::string refresh_token;
  std::string expires_in;
  std::optional<std::string> user_id;
};

struct ProviderUserInfo {
  std::optional<std::string> provider_id;
  std::optional<std::string> photo_url;
};

struct LookupUserRecord {
  std::string local_id;
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> photo_url;
  std::optional<std::vector<ProviderUserInfo>> provider_user_info;
};

struct LookupResponse {
  std::optional<std::vector<LookupUserRecord>> users;
};

struct WebApiUserRecord {
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> photo_url;
};

struct WebApiResponse {
  std::optional<WebApiUserRecord> user;
};

std::expected<ExchangeApiResponse, std::string> read_exchange_response(std::string_view text);
std::expected<FirebaseCustomTokenResponse, std::string> read_custom_token_response(std::string_view text);
std::expected<FirebaseRefreshResponse, std::string> read_refresh_response(std::string_view text);
std::expected<LookupResponse, std::string> read_lookup_response(std::string_view text);
std::expected<WebApiResponse, std::string> read_web_api_response(std::string_view text);

// A token lifetime in seconds: an unsigned 64-bit decimal with one optional leading "+";
// anything else (empty, "-1", "1h", too large) is 3600.
std::uint64_t token_lifetime_seconds(std::string_view expires_in);

}  // namespace kavel::auth_records
