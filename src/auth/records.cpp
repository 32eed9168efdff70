#include "auth/internal/records.h"

#include <charconv>
#include <filesystem>

#include "auth/auth.h"
#include "auth/internal/state.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "platform/paths.h"

namespace kavel {
namespace auth_records {
namespace {

using P = FieldPresence;

auto optional_text_into(std::optional<std::string>& target) { return assign_from(target, optional_reader(read_string)); }

JsonResult<ProviderUserInfo> read_provider(JsonReader& reader) {
  ProviderUserInfo info;
  const RecordField fields[] = {
      {"providerId", P::Optional, optional_text_into(info.provider_id)},
      {"photoUrl", P::Optional, optional_text_into(info.photo_url), "photoURL"},
  };
  if (auto status = read_record(reader, "ProviderUserInfo", fields); !status) return std::unexpected(status.error());
  return info;
}

JsonResult<LookupUserRecord> read_lookup_user(JsonReader& reader) {
  LookupUserRecord user;
  const RecordField fields[] = {
      {"localId", P::Required, assign_from(user.local_id, read_string)},
      {"email", P::Optional, optional_text_into(user.email)},
      {"displayName", P::Optional, optional_text_into(user.display_name)},
      {"photoUrl", P::Optional, optional_text_into(user.photo_url), "photoURL"},
      {"providerUserInfo", P::Optional,
       assign_from(user.provider_user_info, optional_reader(sequence_reader(read_provider)))},
  };
  if (auto status = read_record(reader, "LookupUserRecord", fields); !status) return std::unexpected(status.error());
  return user;
}

JsonResult<WebApiUserRecord> read_web_user(JsonReader& reader) {
  WebApiUserRecord user;
  const RecordField fields[] = {
      {"email", P::Optional, optional_text_into(user.email)},
      {"displayName", P::Optional, optional_text_into(user.display_name)},
      {"photoURL", P::Optional, optional_text_into(user.photo_url), "photoUrl"},
  };
  if (auto status = read_record(reader, "WebApiUserRecord", fields); !status) return std::unexpected(status.error());
  return user;
}

JsonResult<ExchangeApiResponse> read_exchange(JsonReader& reader) {
  ExchangeApiResponse reply;
  const RecordField fields[] = {
      {"customToken", P::Optional, optional_text_into(reply.custom_token)},
      {"email", P::Optional, optional_text_into(reply.email)},
      {"displayName", P::Optional, optional_text_into(reply.display_name)},
      {"photoURL", P::Optional, optional_text_into(reply.photo_url), "photoUrl"},
      {"error", P::Optional, optional_text_into(reply.error)},
  };
  if (auto status = read_record(reader, "ExchangeApiResponse", fields); !status) return std::unexpected(status.error());
  return reply;
}

JsonResult<FirebaseCustomTokenResponse> read_custom_token(JsonReader& reader) {
  FirebaseCustomTokenResponse reply;
  const RecordField fields[] = {
      {"idToken", P::Required, assign_from(reply.id_token, read_string)},
      {"refreshToken", P::Required, assign_from(reply.refresh_token, read_string)},
      {"expiresIn", P::Required, assign_from(reply.expires_in, read_string)},
      {"localId", P::Optional, optional_text_into(reply.local_id)},
  };
  if (auto status = read_record(reader, "FirebaseCustomTokenResponse", fields); !status) {
    return std::unexpected(status.error());
  }
  return reply;
}

JsonResult<FirebaseRefreshResponse> read_refresh(JsonReader& reader) {
  FirebaseRefreshResponse reply;
  const RecordField fields[] = {
      {"id_token", P::Required, assign_from(reply.id_token, read_string)},
      {"refresh_token", P::Required, assign_from(reply.refresh_token, read_string)},
      {"expires_in", P::Required, assign_from(reply.expires_in, read_string)},
      {"user_id", P::Optional, optional_text_into(reply.user_id)},
  };
  if (auto status = read_record(reader, "FirebaseRefreshResponse", fields); !status) {
    return std::unexpected(status.error());
  }
  return reply;
}

JsonResult<LookupResponse> read_lookup(JsonReader& reader) {
  LookupResponse reply;
  const RecordField fields[] = {
      {"users", P::Optional, assign_from(reply.users, optional_reader(sequence_reader(read_lookup_user)))},
  };
  if (auto status = read_record(reader, "LookupResponse", fields); !status) return std::unexpected(status.error());
  return reply;
}

JsonResult<WebApiResponse> read_web_api(JsonReader& reader) {
  WebApiResponse reply;
  const RecordField fields[] = {
      {"user", P::Optional, assign_from(reply.user, optional_reader(read_web_user))},
  };
  if (auto status = read_record(reader, "WebApiResponse", fields); !status) return std::unexpected(status.error());
  return reply;
}

}  // namespace

std::expected<ExchangeApiResponse, std::string> read_exchange_response(std::string_view text) {
  return read_json_text(text, read_exchange);
}
std::expected<FirebaseCustomTokenResponse, std::string> read_custom_token_response(std::string_view text) {
  return read_json_text(text, read_custom_token);
}
std::expected<FirebaseRefreshResponse, std::string> read_refresh_response(std::string_view text) {
  return read_json_text(text, read_refresh);
}
std::expected<LookupResponse, std::string> read_lookup_response(std::string_view text) {
  return read_json_text(text, read_lookup);
}
std::expected<WebApiResponse, std::string> read_web_api_response(std::string_view text) {
  return read_json_text(text, read_web_api);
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

namespace {

JsonResult<UserProfile> read_profile(JsonReader& reader) {
  UserProfile profile;
  const RecordField fields[] = {
      {"uid", FieldPresence::Required, assign_from(profile.uid, read_string)},
      {"email", FieldPresence::Required, assign_from(profile.email, read_string)},
      {"displayName", FieldPresence::Optional, assign_from(profile.display_name, optional_reader(read_string))},
      {"photoURL", FieldPresence::Optional, assign_from(profile.photo_url, optional_reader(read_string)), "photoUrl"},
  };
  if (auto status = read_record(reader, "UserProfile", fields); !status) return std::unexpected(status.error());
  return profile;
}

}  // namespace

std::expected<UserProfile, std::string> read_user_profile(std::string_view json_text) {
  return read_json_text(json_text, read_profile);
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
