#include <mutex>

#include "auth/internal/state.h"
#include "auth/internal/common.h"
#include "core/log.h"
#include "platform/shell.h"

namespace kavel {
namespace {

constexpr std::string_view kTimedOutText = "Sign-in session timed out. Please try again.";

std::atomic<SharedAuthState*> g_auth_state{nullptr};

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

SharedAuthState& register_auth_state() {
  static std::once_flag once;
  std::call_once(once, [] { g_auth_state.store(new SharedAuthState()); });  // lives for the process
  return *g_auth_state.load();
}

SharedAuthState* find_auth_state() { return g_auth_state.load(); }

bool auth_state_registered() { return find_auth_state() != nullptr; }

std::expected<AuthStateSnapshot, std::string> auth_state_snapshot(SharedAuthState& shared) {
  auto guard = shared.state.lock();
  if (!guard) return std::unexpected(std::string(kPoisonedLockText));
  AuthState& state = **guard;
  if (state.pending_sign_in && attempt_expired(*state.pending_sign_in)) {
    state.pending_sign_in.reset();
    state.last_error = std::string(kTimedOutText);
  }
  AuthStateSnapshot snapshot;
  snapshot.is_authenticated = state.user.has_value();
  snapshot.user = state.user;
  snapshot.is_offline = state.is_offline;
  snapshot.is_waiting = state.pending_sign_in.has_value();
  if (state.pending_sign_in) snapshot.sign_in_url = state.pending_sign_in->sign_in_url;
  snapshot.error = state.last_error;
  return snapshot;
}

nlohmann::ordered_json auth_snapshot_to_json(const AuthStateSnapshot& snapshot) {
  nlohmann::ordered_json json;
  json["isAuthenticated"] = snapshot.is_authenticated;
  json["user"] = snapshot.user ? user_profile_to_json(*snapshot.user) : nlohmann::ordered_json(nullptr);
  json["isOffline"] = snapshot.is_offline;
  json["isWaiting"] = snapshot.is_waiting;
  json["signInUrl"] = optional_text(snapshot.sign_in_url);
  json["error"] = optional_text(snapshot.error);
  return json;
}

bool attempt_expired(const PendingSignIn& attempt) { return whole_seconds_since(attempt.started_at) > 300; }

AuthStateSnapshot signed_in_snapshot(UserProfile profile) {
  AuthStateSnapshot snapshot;
  snapshot.is_authenticated = true;
  snapshot.user = std::move(profile);
  return snapshot;
}

std::expected<void, std::string> emit_auth_state_changed(const AuthStateSnapshot& snapshot) {
  return platform::emit_event(kAuthStateChangedEvent, auth_snapshot_to_json(snapshot).dump());
}

}  // namespace kavel
