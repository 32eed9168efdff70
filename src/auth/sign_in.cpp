// Browser sign-in: starting an attempt, and completing it from the kavel://auth link.
#include <fmt/format.h>

#include "auth/internal/state.h"
#include "auth/internal/common.h"
#include "auth/internal/records.h"
#include "core/crypto.h"
#include "core/debug_text.h"
#include "core/encoding.h"
#include "core/log.h"
#include "core/unicode.h"
#include "platform/shell.h"
#include "secrets/secrets.h"

namespace kavel {
namespace {

constexpr std::string_view kSettingsWindow = "settings";

struct ProofKey {
  std::string verifier;
  std::string challenge;
  std::string state;
};

std::expected<ProofKey, std::string> make_proof_key() {
  auto verifier_bytes = random_bytes(32);
  auto state_bytes = random_bytes(16);
  if (!verifier_bytes) return std::unexpected(verifier_bytes.error());
  if (!state_bytes) return std::unexpected(state_bytes.error());
  ProofKey key;
  key.verifier = base64url_encode(*verifier_bytes);
  auto digest = sha256(std::string_view(key.verifier));
  if (!digest) return std::unexpected(digest.error());
  key.challenge = base64url_encode(*digest);
  key.state = base64url_encode(*state_bytes);
  return key;
}

AuthStateSnapshot waiting_snapshot(std::string sign_in_url) {
  AuthStateSnapshot snapshot;
  snapshot.is_waiting = true;
  snapshot.sign_in_url = std::move(sign_in_url);
  return snapshot;
}

std::string_view before_query(std::string_view link) { return link.substr(0, link.find('?')); }

struct LinkQuery {
  std::optional<std::string> code;
  std::optional<std::string> state;
};

// Everything after the first "?", cut at "&", each piece at its first "="; pieces without "="
// are ignored, the last of a repeated key wins, values are taken as they stand.
std::optional<LinkQuery> parse_link_query(std::string_view link) {
  const auto mark = link.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  LinkQuery query;
  std::string_view rest = link.substr(mark + 1);
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (const auto eq = piece.find('='); eq != std::string_view::npos) {
      const auto key = piece.substr(0, eq);
      const auto value = std::string(piece.substr(eq + 1));
      if (key == "code") query.code = value;
      if (key == "state") query.state = value;
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return query;
}

// Records a message for the user unless the lock is poisoned (the message is then skipped).
void record_error(SharedAuthState& shared, std::string_view message, bool drop_attempt) {
  auto guard = shared.state.lock();
  if (!guard) return;
  (**guard).last_error = std::string(message);
  if (drop_attempt) (**guard).pending_sign_in.reset();
}

// A reply body as text; one that is not UTF-8 counts as empty.
std::string body_text(const HttpResponse& response) { return is_valid_utf8(response.body) ? response.body : ""; }

struct IdentitySignIn {
  auth_records::ExchangeApiResponse exchange;
  auth_records::FirebaseCustomTokenResponse identity;
};

// Steps from the code exchange to the identity reply.
std::expected<IdentitySignIn, std::string> exchange_code(SharedAuthState& shared, const std::string& code,
                                                         const std::string& verifier) {
  nlohmann::ordered_json exchange_body;
  exchange_body["code"] = code;
  exchange_body["verifier"] = verifier;
  auto exchanged = http_post_json(auth_request(site_base_url() + "/api/desktop/exchange"), exchange_body);
  if (!exchanged) return std::unexpected("Failed to reach desktop exchange endpoint: " + exchanged.error());
  if (exchanged->status < 200 || exchanged->status > 299) {
    log_warn(kAuthLogTarget, "Desktop exchange rejected: " + body_text(*exchanged));
    record_error(shared, "Authentication code was invalid or expired. Try again.", false);
    return std::unexpected(std::string("Exchange request rejected"));
  }
  auto exchange = auth_records::read_exchange_response(exchanged->body);
  if (!exchange) return std::unexpected("Failed to parse exchange response: " + exchange.error());
  if (!exchange->custom_token) return std::unexpected(exchange->error.value_or("No token in response"));

  nlohmann::ordered_json identity_body;
  identity_body["returnSecureToken"] = true;
  identity_body["token"] = *exchange->custom_token;
  auto signed_in = http_post_json(
      auth_request(identity_base_url() + "/v1/accounts:signInWithCustomToken?key=" + web_api_key()), identity_body);
  if (!signed_in) return std::unexpected("Failed to authenticate with Firebase: " + signed_in.error());
  if (signed_in->status < 200 || signed_in->status > 299) {
    return std::unexpected("Firebase custom token authentication failed: " + body_text(*signed_in));
  }
  auto identity = auth_records::read_custom_token_response(signed_in->body);
  if (!identity) return std::unexpected("Failed to parse Firebase response: " + identity.error());
  return IdentitySignIn{std::move(*exchange), std::move(*identity)};
}

std::string profile_diagnostic(const UserProfile& profile) {
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? fmt::format("Some({})", debug_quoted(*text)) : std::string("None");
  };
  return fmt::format("Some(UserProfile {{ uid: {}, email: {}, display_name: {}, photo_url: {} }})",
                     debug_quoted(profile.uid), debug_quoted(profile.email), optional(profile.display_name),
                     optional(profile.photo_url));
}

void show_settings_window() {
  if (!platform::window_exists(kSettingsWindow)) return;
  (void)platform::show_window(kSettingsWindow);
  (void)platform::focus_window(kSettingsWindow);
}

void open_sign_in_page(std::string_view url) {
  if (auto opened = open_url_in_browser(url); !opened) {
    log_warn(kAuthLogTarget, fmt::format("Could not open the default browser: {}", opened.error()));
  }
}

}  // namespace

std::expected<std::string, std::string> begin_sign_in(SharedAuthState& shared) {
  auto key = make_proof_key();
  if (!key) return std::unexpected("Failed to prepare the sign-in request: " + key.error());
  std::string url = fmt::format("{}/login?source=desktop&state={}&challenge={}", site_base_url(), key->state,
                                key->challenge);
  {
    auto guard = shared.state.lock();
    if (!guard) return std::unexpected(std::string(kPoisonedLockText));
    (**guard).pending_sign_in = PendingSignIn{key->verifier, key->state, url, mono_now()};
    (**guard).last_error.reset();
  }
  (void)emit_auth_state_changed(waiting_snapshot(url));
  open_sign_in_page(url);
  return url;
}

std::expected<void, std::string> store_refresh_token(std::string_view refresh_token) {
  auto entry = credential_entry(kRefreshTokenUserName);
  if (!entry) return std::unexpected("Failed to access Windows Credential Manager: " + entry.error());
  if (auto stored = store_secret(*entry, refresh_token); !stored) {
    return std::unexpected("Failed to save token to Windows Credential Manager: " + stored.error().message);
  }
  log_info(kAuthLogTarget,
           fmt::format("Securely stored refresh token in Windows Credential Manager (service: {})", kCredentialService));
  return {};
}

std::expected<AuthStateSnapshot, std::string> handle_auth_deep_link(std::string_view link) {
  log_info(kAuthLogTarget, fmt::format("Processing incoming deep link: {}", before_query(link)));
  if (!link.starts_with("kavel://auth")) {
    // The query can carry one-time values of another flow: it never reaches the log.
    log_info(kAuthLogTarget, fmt::format("Ignoring non-auth deep link: {}", before_query(link)));
    return std::unexpected(std::string("Ignored: not an auth deep link"));
  }
  const auto query = parse_link_query(link);
  if (!query || !query->code || query->code->empty() || !query->state || query->state->empty()) {
    log_warn(kAuthLogTarget, "Deep link malformed or missing code/state parameters");
    return std::unexpected(std::string("Malformed deep link URL"));
  }
  SharedAuthState* shared = find_auth_state();
  if (shared == nullptr) return std::unexpected(std::string("Auth state uninitialized"));
  std::optional<PendingSignIn> attempt;
  {
    auto guard = shared->state.lock();
    if (!guard) return std::unexpected(std::string(kPoisonedLockText));
    attempt = (**guard).pending_sign_in;
  }
  if (!attempt) {
    log_warn(kAuthLogTarget, "Deep link received but no pending sign-in attempt was found");
    return std::unexpected(std::string("No active sign-in attempt found"));
  }
  if (attempt_expired(*attempt)) {
    log_warn(kAuthLogTarget, "Pending sign-in attempt expired");
    record_error(*shared, "Sign-in attempt expired. Please try again.", true);
    AuthStateSnapshot expired;
    expired.error = "Sign-in session expired. Please start again.";
    (void)emit_auth_state_changed(expired);
    return std::unexpected(std::string("Sign-in session expired"));
  }
  if (!constant_time_equal(*query->state, attempt->state)) {
    log_warn(kAuthLogTarget, "State parameter mismatch in deep link");
    record_error(*shared, "State verification failed. Please try again.", false);
    return std::unexpected(std::string("Invalid authentication state"));
  }
  auto signed_in = exchange_code(*shared, *query->code, attempt->code_verifier);
  if (!signed_in) return std::unexpected(std::move(signed_in.error()));
  const auto& identity = signed_in->identity;
  if (auto stored = store_refresh_token(identity.refresh_token); !stored) return std::unexpected(stored.error());
  const std::uint64_t expires_at = unix_seconds_now() + auth_records::token_lifetime_seconds(identity.expires_in);
  const auto& exchange = signed_in->exchange;
  UserProfile profile = fetch_user_profile(identity.id_token, identity.local_id.value_or(""), exchange.email.value_or(""),
                                           exchange.display_name, exchange.photo_url);
  save_cached_user(profile);
  shared = find_auth_state();
  if (shared == nullptr) return std::unexpected(std::string("Auth state is not managed in app"));
  {
    auto guard = shared->state.lock();
    if (!guard) return std::unexpected(std::string(kPoisonedLockText));
    AuthState& state = **guard;
    state.user = profile;
    state.id_token = identity.id_token;
    state.token_expires_at = expires_at;
    state.is_offline = false;
    state.pending_sign_in.reset();
    state.last_error.reset();
    ++state.session;
  }
  show_settings_window();
  AuthStateSnapshot snapshot = signed_in_snapshot(profile);
  (void)emit_auth_state_changed(snapshot);
  log_info(kAuthLogTarget, fmt::format("Successfully signed in user: {}", profile_diagnostic(profile)));
  return snapshot;
}

}  // namespace kavel
