// The nine sign-in commands.
#include <vector>

#include <fmt/format.h>

#include "auth/internal/state.h"
#include "auth/internal/common.h"
#include "core/log.h"
#include "core/unicode.h"

namespace kavel {
namespace {

CommandResult reply_auth_state(std::expected<AuthStateSnapshot, std::string> snapshot) {
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return auth_snapshot_to_json(*snapshot);
}

SharedAuthState& registered_state() { return *find_auth_state(); }  // the dispatcher checked it

CommandResult start_sign_in() {
  auto url = begin_sign_in(registered_state());
  if (!url) return std::unexpected(std::move(url.error()));
  return CommandReply(*url);
}

CommandResult cmd_start_sign_in(const IpcArgs&) { return start_sign_in(); }

CommandResult cmd_cancel_sign_in(const IpcArgs&) {
  auto guard = registered_state().state.lock();
  if (!guard) return std::unexpected(std::string(kPoisonedLockText));
  AuthState& state = **guard;
  state.pending_sign_in.reset();
  state.last_error.reset();
  AuthStateSnapshot snapshot;
  snapshot.is_authenticated = state.user.has_value();
  snapshot.user = state.user;
  snapshot.is_offline = state.is_offline;
  (void)emit_auth_state_changed(snapshot);
  return CommandReply(nullptr);
}

CommandResult cmd_get_auth_state(const IpcArgs&) { return reply_auth_state(auth_state_snapshot(registered_state())); }

// The snapshot, and whether this build can sign in at all ("signInAvailable"), so the page can
// say so instead of offering a sign-in that leads nowhere.
CommandResult cmd_get_auth_status(const IpcArgs& args) {
  auto reply = cmd_get_auth_state(args);
  if (reply) (*reply)["signInAvailable"] = sign_in_site_configured();
  return reply;
}

constexpr ArgSpec kDesktopAuthArgs[] = {{"provider", ArgKind::OptString}, {"mode", ArgKind::OptString}};
constexpr ArgSpec kUrlArgs[] = {{"url", ArgKind::String}};
constexpr ArgSpec kStoreTokensArgs[] = {{"idToken", ArgKind::String},
                                        {"refreshToken", ArgKind::String},
                                        {"uid", ArgKind::OptString},
                                        {"email", ArgKind::OptString},
                                        {"photoUrl", ArgKind::OptString}};

// The page's older sign-in entry: its arguments are checked and otherwise unused.
CommandResult start_desktop_auth(const CommandArgs&) { return start_sign_in(); }

CommandResult open_external_url(const CommandArgs& args) {
  // The opener takes only http and https links; anything else is refused, not run.
  if (auto opened = open_url_in_browser(args.string("url")); !opened) return std::unexpected(std::move(opened.error()));
  return CommandReply(nullptr);
}

CommandResult handle_deep_link(const CommandArgs& args) {
  return reply_auth_state(handle_auth_deep_link(args.string("url")));
}

CommandResult store_auth_tokens(const CommandArgs& args) {
  const std::string& refresh_token = args.string("refreshToken");
  // A token that cannot be kept would leave the user silently signed out at the next start.
  if (!trim(refresh_token).empty()) {
    if (auto stored = store_refresh_token(refresh_token); !stored) return std::unexpected(std::move(stored.error()));
  }
  UserProfile profile{args.optional_string("uid").value_or(""), args.optional_string("email").value_or(""),
                      std::nullopt, args.optional_string("photoUrl")};
  if (SharedAuthState* shared = find_auth_state()) {
    auto guard = shared->state.lock();
    if (!guard) return std::unexpected(std::string(kPoisonedLockText));
    AuthState& state = **guard;
    state.user = profile;
    state.id_token = args.string("idToken");
    state.token_expires_at = unix_seconds_now() + 3600;
    state.is_offline = false;
    state.pending_sign_in.reset();
    state.last_error.reset();
    ++state.session;
  }
  const AuthStateSnapshot snapshot = signed_in_snapshot(std::move(profile));
  (void)emit_auth_state_changed(snapshot);
  return auth_snapshot_to_json(snapshot);
}

CommandResult cmd_sign_out(const IpcArgs&) {
  // What stays behind is still reported: the next start would otherwise sign the user back in.
  const auto forgotten = forget_stored_session();
  auto guard = registered_state().state.lock();
  if (!guard) return std::unexpected(std::string(kPoisonedLockText));
  AuthState& state = **guard;
  const auto session = state.session;
  state = AuthState{};
  state.session = session + 1;
  (void)emit_auth_state_changed(AuthStateSnapshot{});
  log_info(kAuthLogTarget, "User signed out");
  if (!forgotten) {
    log_warn(kAuthLogTarget, fmt::format("Sign-out could not remove everything: {}", forgotten.error()));
    return std::unexpected(fmt::format("Signed out, but {}", forgotten.error()));
  }
  return CommandReply(nullptr);
}

}  // namespace

std::span<const CommandSpec> auth_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"start_sign_in", auth_state_registered, Exec::Sync, cmd_start_sign_in},
      {"cancel_sign_in", auth_state_registered, Exec::Sync, cmd_cancel_sign_in},
      {"get_auth_state", auth_state_registered, Exec::Sync, cmd_get_auth_state},
      {"get_auth_status", auth_state_registered, Exec::Sync, cmd_get_auth_status},
      {"start_desktop_auth", auth_state_registered, Exec::Sync, with_args<kDesktopAuthArgs, start_desktop_auth>},
      {"open_external_url", nullptr, Exec::Sync, with_args<kUrlArgs, open_external_url>},
      {"handle_deep_link", nullptr, Exec::Async, with_args<kUrlArgs, handle_deep_link>},
      {"store_auth_tokens", nullptr, Exec::Async, with_args<kStoreTokensArgs, store_auth_tokens>},
      {"sign_out", auth_state_registered, Exec::Sync, cmd_sign_out},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
