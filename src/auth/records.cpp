#include "auth/internal/records.h"

#include <charconv>
#include <filesystem>

#include "auth/auth.h"
#include "auth/internal/state.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "core/json_record.h"
#include "platform/paths.h"

namespace kavel {
namespace {

using P = FieldPresence;

}  // namespace

// The one field list of each record, in key order. The replies are only read; the user profile
// is also written (cached_user.json), by the same list.

template <>
struct JsonRecord<auth_records::ProviderUserInfo> {
  static constexpr std::string_view name = "ProviderUserInfo";
  template <class Info, class Visit>
  static void fields(Info& info, Visit&& v) {
    v("providerId", P::Optional, info.provider_id);
    v("photoUrl", P::Optional, info.photo_url, "photoURL");
  }
};

template <>
struct JsonRecord<auth_records::LookupUserRecord> {
  static constexpr std::string_view name = "LookupUserRecord";
  template <class User, class Visit>
  static void fields(User& user, Visit&& v) {
    v("localId", P::Required, user.local_id);
    v("email", P::Optional, user.email);
    v("displayName", P::Optional, user.display_name);
    v("photoUrl", P::Optional, user.photo_url, "photoURL");
    v("providerUserInfo", P::Optional, user.provider_user_info);
  }
};

template <>
struct JsonRecord<auth_records::WebApiUserRecord> {
  static constexpr std::string_view name = "WebApiUserRecord";
  template <class User, class Visit>
  static void fields(User& user, Visit&& v) {
    v("email", P::Optional, user.email);
    v("displayName", P::Optional, user.display_name);
    v("photoURL", P::Optional, user.photo_url, "photoUrl");
  }
};

template <>
struct JsonRecord<auth_records::ExchangeApiResponse> {
  static constexpr std::string_view name = "ExchangeApiResponse";
  template <class Reply, class Visit>
  static void fields(Reply& reply, Visit&& v) {
    v("customToken", P::Optional, reply.custom_token);
    v("email", P::Optional, reply.email);
    v("displayName", P::Optional, reply.display_name);
    v("photoURL", P::Optional, reply.photo_url, "photoUrl");
    v("error", P::Optional, reply.error);
  }
};

template <>
struct JsonRecord<auth_records::FirebaseCustomTokenResponse> {
  static constexpr std::string_view name = "FirebaseCustomTokenResponse";
  template <class Reply, class Visit>
  static void fields(Reply& reply, Visit&& v) {
    v("idToken", P::Required, reply.id_token);
    v("refreshToken", P::Required, reply.refresh_token);
    v("expiresIn", P::Required, reply.expires_in);
    v("localId", P::Optional, reply.local_id);
  }
};

template <>
struct JsonRecord<auth_records::FirebaseRefreshResponse> {
  static constexpr std::string_view name = "FirebaseRefreshResponse";
  template <class Reply, class Visit>
  static void fields(Reply& reply, Visit&& v) {
    v("id_token", P::Required, reply.id_token);
    v("refresh_token", P::Required, reply.refresh_token);
    v("expires_in", P::Required, reply.expires_in);
    v("user_id", P::Optional, reply.user_id);
  }
};

template <>
struct JsonRecord<auth_records::LookupResponse> {
  static constexpr std::string_view name = "LookupResponse";
  template <class Reply, class Visit>
  static void fields(Reply& reply, Visit&& v) {
    v("users", P::Optional, reply.users);
  }
};

template <>
struct JsonRecord<auth_records::WebApiResponse> {
  static constexpr std::string_view name = "WebApiResponse";
  template <class Reply, class Visit>
  static void fields(Reply& reply, Visit&& v) {
    v("user", P::Optional, reply.user);
  }
};

// Written with nulls for the absent texts; read with "photoUrl" accepted as well.
template <>
struct JsonRecord<UserProfile> {
  static constexpr std::string_view name = "UserProfile";
  static constexpr AbsentOptional absent = AbsentOptional::Null;
  template <class Profile, class Visit>
  static void fields(Profile& profile, Visit&& v) {
    v("uid", P::Required, profile.uid);
    v("email", P::Required, profile.email);
    v("displayName", P::Optional, profile.display_name);
    v("photoURL", P::Optional, profile.photo_url, "photoUrl");
  }
};

namespace auth_records {

std::expected<ExchangeApiResponse, std::string> read_exchange_response(std::string_view text) {
  return read_json_text(text, read_json_record<ExchangeApiResponse>);
}
std::expected<FirebaseCustomTokenResponse, std::string> read_custom_token_response(std::string_view text) {
  return read_json_text(text, read_json_record<FirebaseCustomTokenResponse>);
}
std::expected<FirebaseRefreshResponse, std::string> read_refresh_response(std::string_view text) {
  return read_json_text(text, read_json_record<FirebaseRefreshResponse>);
}
std::expected<LookupResponse, std::string> read_lookup_response(std::string_view text) {
  return read_json_text(text, read_json_record<LookupResponse>);
}
std::expected<WebApiResponse, std::string> read_web_api_response(std::string_view text) {
  return read_json_text(text, read_json_record<WebApiResponse>);
}

std::uint64_t token_lifetime_seconds(std::string_view expires_in) {
  constexpr std::uint64_t kDefault = 3600;
  if (expires_in.starts_with('+')) expires_in.remove_prefix(1);
  if (expires_in.empty()) return kDefault;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(expires_in.data(), expires_in.data() + expires_in.size(), value);
  if (error != std::errc() || end != expires_in.data() + expires_in.size()) return kDefault;
  return value;
}

}  // namespace auth_records

nlohmann::ordered_json user_profile_to_json(const UserProfile& profile) { return json_record(profile); }

std::expected<UserProfile, std::string> read_user_profile(std::string_view json_text) {
  return read_json_text(json_text, read_json_record<UserProfile>);
}

std::optional<std::string> cached_user_path() {
  auto folder = platform::app_config_dir();
  if (!folder) return std::nullopt;
  std::error_code ignored;
  std::filesystem::create_directories(*folder, ignored);
  return (*folder / "cached_user.json").string();
}

void save_cached_user(const UserProfile& profile) {
  const auto path = cached_user_path();
  if (!path) return;
  (void)write_file_atomically(*path, to_json_pretty(user_profile_to_json(profile)));
}

}  // namespace kavel
