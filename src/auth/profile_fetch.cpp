// Completing a user profile from the identity service's account lookup and the site's user
// endpoint. Both are best effort: a source that fails is skipped without a word.
#include "auth/internal/state.h"
#include "auth/internal/common.h"
#include "auth/internal/records.h"
#include "core/unicode.h"

namespace kavel {
namespace {

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::optional<std::string> unless_blank(std::optional<std::string> text) {
  if (!text || is_blank(*text)) return std::nullopt;
  return text;
}

bool succeeded(const HttpResult& result) { return result && result->status >= 200 && result->status <= 299; }

void apply_lookup(UserProfile& profile, std::string_view id_token) {
  nlohmann::ordered_json body;
  body["idToken"] = id_token;
  auto answered = http_post_json(auth_request(identity_base_url() + "/v1/accounts:lookup?key=" + web_api_key()), body);
  if (!succeeded(answered)) return;
  auto lookup = auth_records::read_lookup_response(answered->body);
  if (!lookup || !lookup->users || lookup->users->empty()) return;
  const auto& record = lookup->users->back();  // the service sends one
  if (!record.local_id.empty()) profile.uid = record.local_id;
  if (record.email && !record.email->empty()) profile.email = *record.email;
  if (record.display_name && !record.display_name->empty()) profile.display_name = record.display_name;
  if (profile.photo_url) return;
  profile.photo_url = unless_blank(record.photo_url);
  if (profile.photo_url || !record.provider_user_info) return;
  for (const auto& provider : *record.provider_user_info) {
    if ((profile.photo_url = unless_blank(provider.photo_url))) return;
  }
}

void apply_site_user(UserProfile& profile, std::string_view id_token) {
  auto request = auth_request(site_base_url() + "/api/auth/user");
  request.headers.push_back({"Authorization", "Bearer " + std::string(id_token)});
  auto answered = http_get(request);  // a token a header cannot carry fails here too
  if (!succeeded(answered)) return;
  auto reply = auth_records::read_web_api_response(answered->body);
  if (!reply || !reply->user) return;
  const auto& user = *reply->user;
  if (profile.email.empty() && user.email) profile.email = *user.email;
  if (!profile.display_name) profile.display_name = user.display_name;
  if (!profile.photo_url) profile.photo_url = user.photo_url;
}

}  // namespace

UserProfile fetch_user_profile(std::string_view id_token, std::optional<std::string> uid,
                               std::optional<std::string> email, std::optional<std::string> display_name,
                               std::optional<std::string> photo_url) {
  UserProfile profile{uid.value_or(""), email.value_or(""), unless_blank(std::move(display_name)),
                      unless_blank(std::move(photo_url))};
  apply_lookup(profile, id_token);
  apply_site_user(profile, id_token);
  if (!profile.display_name && !profile.email.empty()) {
    profile.display_name = profile.email.substr(0, profile.email.find('@'));
  }
  return profile;
}

}  // namespace kavel
