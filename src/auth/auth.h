#pragma once
// Account and sign-in: the one sign-in state (AuthState), the browser sign-in with a proof-key
// challenge, its completion through a kavel://auth link, the silent session restore at start-up,
// and the nine sign-in commands.
//
// How to call it: the shell registers the state once at start-up (`register_auth_state`), hands
// every kavel:// link to `handle_auth_deep_link` on its async pool, starts `restore_session`
// there once, and binds `auth_commands()` in its dispatcher. Every change is announced to the
// windows as "auth-state-changed" with an `AuthStateSnapshot`. Network requests block, which is
// why the link and the restore go to the async pool. Log target "kavel_lib::auth".
//
// No token, code, verifier or key is ever logged or put into an error text.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/command.h"

namespace kavel {

struct UserProfile {
  std::string uid;
  std::string email;
  std::optional<std::string> display_name;
  std::optional<std::string> photo_url;
  bool operator==(const UserProfile&) const = default;
};

struct AuthStateSnapshot {
  bool is_authenticated = false;
  std::optional<UserProfile> user;
  bool is_offline = false;
  bool is_waiting = false;
  std::optional<std::string> sign_in_url;
  std::optional<std::string> error;
  bool operator==(const AuthStateSnapshot&) const = default;
};

// The one sign-in state; its fields are the module's own.
struct SharedAuthState;

// Registers the state (empty) once; later calls return the first one.
SharedAuthState& register_auth_state();
bool auth_state_registered();

// Completes a browser attempt from a kavel://auth?code=…&state=… link.
std::expected<AuthStateSnapshot, std::string> handle_auth_deep_link(std::string_view link);

// Once per start, on the async pool: the cached user at once, then a silent token refresh.
void restore_session();

// The nine sign-in commands (shape: core/command.h).
std::span<const CommandSpec> auth_commands();

}  // namespace kavel
