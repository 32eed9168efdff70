#pragma once
// Shared by the auth module's files only: where sign-in requests go, how long they may take,
// and what keeps a session alive across starts.
#include <expected>
#include <string>
#include <string_view>

#include "auth/internal/state.h"
#include "core/http.h"

namespace kavel {

// The hosted identity service and its secure-token service (loopback overrides for tests).
std::string identity_base_url();
std::string secure_token_base_url();

// Logs "Launching default system browser: {url}" and opens it (http and https only).
std::expected<void, std::string> open_url_in_browser(std::string_view url);

// A browser attempt lives 300 s; one 301 s old (whole seconds, monotonic) has expired.
bool attempt_expired(const PendingSignIn& attempt);

// The snapshot announcing a signed-in user, built for the occasion.
AuthStateSnapshot signed_in_snapshot(UserProfile profile);

// A request to `url` with the sign-in time-outs set.
HttpRequest auth_request(std::string url);

// Deletes the stored refresh token and cached_user.json; nothing there counts as done. The error
// names what could not be removed.
std::expected<void, std::string> forget_stored_session();

// Whether a start-up refresh may still write: a sign-in or sign-out since it began makes its
// answer stale.
enum class SessionWrite { Applied, Stale, NoState };

}  // namespace kavel
