// The silent session restore at start-up: the cached user at once, then a token refresh.
#include <filesystem>

#include <fmt/format.h>

#include "auth/internal/state.h"
#include "auth/internal/common.h"
#include "auth/internal/records.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/unicode.h"
#include "secrets/secrets.h"

namespace kavel {
namespace {

// The session counter now, or nullopt when the state is missing or poisoned.
std::optional<std::uint64_t> current_session() {
  SharedAuthState* shared = find_auth_state();
  if (shared == nullptr) return std::nullopt;
  auto guard = shared->state.lock();
  if (!guard) return std::nullopt;
  return (**guard).session;
}

// A refresh answer applies only while no sign-in or sign-out happened since it was asked for.
bool session_unchanged(std::optional<std::uint64_t> session_at_start) {
  return current_session() == session_at_start;
}

// Runs `change` on the state under its lock while the session is still the one the refresh
// began in. A missing state or a poisoned lock only skips the change.
template <class Change>
SessionWrite change_if_session_unchanged(std::optional<std::uint64_t> session_at_start, Change&& change) {
  SharedAuthState* shared = find_auth_state();
  if (shared == nullptr) return SessionWrite::NoState;
  auto guard = shared->state.lock();
  if (!guard) return SessionWrite::NoState;
  if ((**guard).session != session_at_start) return SessionWrite::Stale;
  change(**guard);
  return SessionWrite::Applied;
}

void show_cached_user() {
  const auto path = cached_user_path();
  if (!path) return;
  auto text = read_text_file(*path);
  if (!text) return;
  auto profile = read_user_profile(*text);
  if (!profile) return;
  if (SharedAuthState* shared = find_auth_state()) {
    if (auto guard = shared->state.lock(); guard && !(**guard).user) (**guard).user = *profile;
  }
  (void)emit_auth_state_changed(signed_in_snapshot(std::move(*profile)));
}

std::optional<std::string> stored_refresh_token() {
  auto entry = credential_entry(kRefreshTokenUserName);
  if (!entry) return std::nullopt;
  auto secret = read_secret(*entry);
  if (!secret || trim(*secret).empty()) return std::nullopt;
  return *secret;
}

std::expected<void, std::string> delete_cached_user() {
  const auto path = cached_user_path();
  if (!path) return {};
  std::error_code error;
  std::filesystem::remove(*path, error);  // a missing file is no error
  if (error) return std::unexpected(error.message());
  return {};
}

void go_offline(std::optional<std::uint64_t> session, std::string_view reason) {
  log_warn(kAuthLogTarget,
           fmt::format("Silent refresh failed (network unreachable): {}. Continuing in offline mode without blocking "
                       "dictation.",
                       reason));
  change_if_session_unchanged(session, [](AuthState& state) { state.is_offline = true; });
}

std::string status_text(int status) {
  const auto phrase = reason_phrase(status);
  return fmt::format("HTTP {} {}", status, phrase.empty() ? std::string_view("<unknown status code>") : phrase);
}

// The service refused the stored token: it and the cache go, and the user is signed out.
void drop_refused_session(std::optional<std::uint64_t> session, int status) {
  log_warn(kAuthLogTarget,
           fmt::format("Refresh token rejected by Firebase ({}); removing from Credential Manager", status_text(status)));
  if (!session_unchanged(session)) return;
  (void)clear_refresh_token();
  (void)delete_cached_user();
  const auto signed_out = change_if_session_unchanged(session, [](AuthState& state) {
    state.user.reset();
    state.id_token.reset();
    state.token_expires_at.reset();
  });
  if (signed_out != SessionWrite::Stale) (void)emit_auth_state_changed(AuthStateSnapshot{});
}

void apply_refresh(std::optional<std::uint64_t> session, const auth_records::FirebaseRefreshResponse& reply) {
  if (!session_unchanged(session)) return;
  if (auto stored = store_refresh_token(reply.refresh_token); !stored) {
    log_warn(kAuthLogTarget, fmt::format("Could not keep the renewed sign-in token: {}", stored.error()));
  }
  const std::uint64_t expires_at = unix_seconds_now() + auth_records::token_lifetime_seconds(reply.expires_in);
  UserProfile profile = fetch_user_profile(reply.id_token, reply.user_id, std::nullopt, std::nullopt, std::nullopt);
  if (!session_unchanged(session)) return;
  save_cached_user(profile);
  const auto applied = change_if_session_unchanged(session, [&](AuthState& state) {
    state.user = profile;
    state.id_token = reply.id_token;
    state.token_expires_at = expires_at;
    state.is_offline = false;
  });
  if (applied == SessionWrite::Stale) return;
  (void)emit_auth_state_changed(signed_in_snapshot(profile));
  log_info(kAuthLogTarget, fmt::format("Silent session restoration succeeded: email={}", profile.email));
}

}  // namespace

std::expected<void, std::string> clear_refresh_token() {
  auto entry = credential_entry(kRefreshTokenUserName);
  if (!entry) return {};
  auto deleted = delete_credential(*entry);
  log_info(kAuthLogTarget, "Cleared refresh token from Windows Credential Manager");
  if (!deleted && deleted.error().kind != CredentialErrorKind::NotFound) {
    return std::unexpected(std::move(deleted.error().message));
  }
  return {};
}

// Removes what keeps a session alive across starts; used by sign-out too.
std::expected<void, std::string> forget_stored_session() {
  std::vector<std::string> failures;
  if (auto cleared = clear_refresh_token(); !cleared) {
    failures.push_back(fmt::format("the stored sign-in token could not be removed ({})", cleared.error()));
  }
  if (auto deleted = delete_cached_user(); !deleted) {
    failures.push_back(fmt::format("the cached profile could not be removed ({})", deleted.error()));
  }
  if (failures.empty()) return {};
  std::string joined = failures.front();
  for (std::size_t i = 1; i < failures.size(); ++i) joined += " and " + failures[i];
  return std::unexpected(std::move(joined));
}

void restore_session() {
  show_cached_user();
  auto token = stored_refresh_token();
  if (!token) {
    log_info(kAuthLogTarget, "No saved credentials in Windows Credential Manager; starting in signed-out mode");
    return;
  }
  log_info(kAuthLogTarget, "Found saved refresh token; refreshing session silently in background");
  const auto session = current_session();
  const FormField fields[] = {{"grant_type", "refresh_token"}, {"refresh_token", *token}};
  auto answered = http_post_form(auth_request(secure_token_base_url() + "/v1/token?key=" + web_api_key()), fields);
  if (!answered) return go_offline(session, answered.error());
  const int status = answered->status;
  if (status == 400 || status == 401) return drop_refused_session(session, status);
  if (status < 200 || status > 299) return go_offline(session, status_text(status));
  auto reply = auth_records::read_refresh_response(answered->body);
  if (!reply) return;
  apply_refresh(session, *reply);
}

}  // namespace kavel
