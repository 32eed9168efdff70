#pragma once
// The sign-in state and its records, the user cache, the endpoints and the sign-in operations:
// what the module's files share beyond the public face.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/auth.h"
#include "core/clock.h"
#include "core/locks.h"

namespace kavel {

inline constexpr std::string_view kAuthLogTarget = "kavel_lib::auth";
inline constexpr std::string_view kAuthStateChangedEvent = "auth-state-changed";
inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

// ---- records ----

// The open browser attempt; at most one exists.
struct PendingSignIn {
  std::string code_verifier;
  std::string state;
  std::string sign_in_url;
  MonoClock::time_point started_at;
};

struct AuthState {
  std::optional<std::uint64_t> token_expires_at;
  std::optional<UserProfile> user;
  std::optional<std::string> id_token;
  std::optional<PendingSignIn> pending_sign_in;
  std::optional<std::string> last_error;
  bool is_offline = false;
  // Advanced by every sign-out and every completed sign-in, so a start-up refresh that finishes
  // afterwards can tell that its answer is stale and must not write.
  std::uint64_t session = 0;
};

struct SharedAuthState {
  PoisonableMutex<AuthState> state;
};

// ---- the shared state ----

SharedAuthState* find_auth_state();

// The snapshot of the state, dropping an attempt older than 300 s on the way; or the
// poisoned-lock text.
std::expected<AuthStateSnapshot, std::string> auth_state_snapshot(SharedAuthState& shared);

// {"isAuthenticated", "user", "isOffline", "isWaiting", "signInUrl", "error"}, nulls written.
nlohmann::ordered_json auth_snapshot_to_json(const AuthStateSnapshot& snapshot);
// Broadcasts "auth-state-changed"; callers ignore its failure.
std::expected<void, std::string> emit_auth_state_changed(const AuthStateSnapshot& snapshot);

// ---- user profile and its cache (cached_user.json) ----

nlohmann::ordered_json user_profile_to_json(const UserProfile& profile);
// Reads a profile with the lenient rules ("photoUrl" accepted, unknown keys ignored).
std::expected<UserProfile, std::string> read_user_profile(std::string_view json_text);
std::optional<std::string> cached_user_path();
void save_cached_user(const UserProfile& profile);

// ---- endpoints ----

// KAVEL_SITE_URL when set to a loopback address, used unchanged; else the built-in site origin.
std::string site_base_url();
// False when the build kept the placeholder site origin and no loopback override is set: there
// is no site to sign in at.
bool sign_in_site_configured();
// KAVEL_FIREBASE_API_KEY when set (even empty), else the built-in web API key.
std::string web_api_key();

// Every sign-in request gives up after these; tests shorten them.
struct AuthTimeouts {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds total{30'000};
};
void set_auth_timeouts(AuthTimeouts timeouts);

// ---- operations ----

// Starts a browser attempt and returns the sign-in URL (a failed browser launch is logged; the
// URL is still returned so the page can offer it).
std::expected<std::string, std::string> begin_sign_in(SharedAuthState& shared);

std::expected<void, std::string> store_refresh_token(std::string_view refresh_token);
// Deletes the stored refresh token; nothing stored counts as done.
std::expected<void, std::string> clear_refresh_token();

// Fills the profile from the identity service's account lookup and the site's user endpoint;
// each source is best effort.
UserProfile fetch_user_profile(std::string_view id_token, std::optional<std::string> uid,
                               std::optional<std::string> email, std::optional<std::string> display_name,
                               std::optional<std::string> photo_url);

}  // namespace kavel
