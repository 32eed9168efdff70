#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "auth/internal/state.h"
#include "core/log.h"
#include "app/internal/commands.h"
#include "platform/fake/control.h"
#include "support/events.h"
#include "support/fake_auth_services.h"
#include "secrets/secrets.h"

namespace kavel {
namespace {

namespace fake = platform::fake;
using json = nlohmann::json;
using test_support::FakeAuthServices;
using test_support::ScriptedAnswer;

constexpr std::string_view kSignedOut =
    R"({"isAuthenticated":false,"user":null,"isOffline":false,"isWaiting":false,"signInUrl":null,"error":null})";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> captured_text(const LogCapture& capture) {
  std::vector<std::string> lines;
  for (const auto& record : capture.records()) {
    std::string line = record.message;
    for (const auto& field : record.fields) line += " " + field.name + "=" + field.value;
    lines.push_back(line);
  }
  return lines;
}

class Auth : public testing::Test {
 protected:
  Auth() {
    fake::reset_all();
    config_dir_ = std::filesystem::temp_directory_path() / fmt::format("kavel-auth-{}", ::getpid());
    std::filesystem::remove_all(config_dir_);
    fake::set_app_config_dir(config_dir_);
    fake::add_window("settings");
    SharedAuthState& shared = register_auth_state();
    shared.state.clear_poison();
    **shared.state.lock() = AuthState{};
    set_auth_timeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(3000)});
  }
  ~Auth() override {
    fake::reset_all();
    std::filesystem::remove_all(config_dir_);
  }

  static SharedAuthState& shared() { return *find_auth_state(); }
  static nlohmann::ordered_json snapshot_json() { return auth_snapshot_to_json(*auth_state_snapshot(shared())); }
  std::filesystem::path cache_file() const { return config_dir_ / "cached_user.json"; }
  static std::optional<std::string> stored_token() {
    return fake::stored_credential(kCredentialService, kRefreshTokenUserName);
  }
  static std::vector<std::string> auth_events() { return test_support::event_payloads(kAuthStateChangedEvent); }

  // A browser sign-in up to the link the site sends back.
  std::string start_and_follow(FakeAuthServices& services) {
    auto url = begin_sign_in(shared());
    EXPECT_TRUE(url) << url.error();
    return services.follow_sign_in(*url);
  }

  std::filesystem::path config_dir_;
};

TEST_F(Auth, BrowserSignInCompletesThroughTheLinkAndIsKept) {
  FakeAuthServices services;
  LogCapture capture;
  auto url = begin_sign_in(shared());
  ASSERT_TRUE(url);
  EXPECT_THAT(*url, testing::MatchesRegex(fmt::format(
                        "http://127\\.0\\.0\\.1:{}/login\\?source=desktop&state=[A-Za-z0-9_-]{{22}}&challenge=[A-Za-z0-9_-]{{43}}",
                        services.port())));
  EXPECT_EQ(fake::opened_links(), std::vector<std::string>{*url});
  EXPECT_TRUE(snapshot_json()["isWaiting"]);

  const std::string link = services.follow_sign_in(*url);
  ASSERT_THAT(link, testing::StartsWith("kavel://auth?code="));
  auto done = handle_auth_deep_link(link);
  ASSERT_TRUE(done) << done.error();

  const std::string signed_in =
      R"({"isAuthenticated":true,"user":{"uid":"user-1","email":"ada@example.com","displayName":"Ada Lovelace","photoURL":null},"isOffline":false,"isWaiting":false,"signInUrl":null,"error":null})";
  EXPECT_EQ(auth_snapshot_to_json(*done).dump(), signed_in);
  EXPECT_EQ(snapshot_json().dump(), signed_in);
  const auto events = auth_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(json::parse(events[0])["signInUrl"], *url);
  EXPECT_EQ(events[1], signed_in);
  EXPECT_EQ(stored_token(), "refresh-token-1");
  EXPECT_EQ(read_file(cache_file()),
            "{\n  \"uid\": \"user-1\",\n  \"email\": \"ada@example.com\",\n  \"displayName\": \"Ada Lovelace\",\n"
            "  \"photoURL\": null\n}");
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);
  EXPECT_EQ(services.paths(), (std::vector<std::string>{"/login", "/api/desktop/exchange",
                                                        "/v1/accounts:signInWithCustomToken", "/v1/accounts:lookup",
                                                        "/api/auth/user"}));
  // The same link again: the attempt is used up.
  EXPECT_EQ(handle_auth_deep_link(link).error(), "No active sign-in attempt found");
  for (const auto& line : captured_text(capture)) {
    EXPECT_THAT(line, testing::Not(testing::HasSubstr("refresh-token-1")));
    EXPECT_THAT(line, testing::Not(testing::HasSubstr("id-token-1")));
    EXPECT_THAT(line, testing::Not(testing::HasSubstr("code-")));
  }
}

struct LinkFailure {
  const char* label;
  std::function<std::string(FakeAuthServices&, std::string link)> prepare;  // returns the link to send
  std::string error;
  std::optional<std::string> last_error;  // what get_auth_state then shows
  bool attempt_kept;
};

TEST_F(Auth, EachFailedCompletionGivesItsTextAndStateChange) {
  const std::vector<LinkFailure> cases = {
      {"other path", [](auto&, std::string) { return std::string("kavel://settings?x=1"); },
       "Ignored: not an auth deep link", std::nullopt, true},
      {"no state", [](auto&, std::string link) { return link.substr(0, link.find("&state")); }, "Malformed deep link URL",
       std::nullopt, true},
      {"empty code", [](auto&, std::string link) { return "kavel://auth?code=&" + link.substr(link.find("state")); },
       "Malformed deep link URL", std::nullopt, true},
      {"state mismatch",
       [](auto&, std::string link) {
         link.back() = link.back() == 'A' ? 'B' : 'A';
         return link;
       },
       "Invalid authentication state", "State verification failed. Please try again.", true},
      {"exchange refused",
       [](FakeAuthServices& s, std::string link) {
         s.script("/api/desktop/exchange", {401, "nope"});
         return link;
       },
       "Exchange request rejected", "Authentication code was invalid or expired. Try again.", true},
      {"exchange error field",
       [](FakeAuthServices& s, std::string link) {
         s.script("/api/desktop/exchange", {200, R"({"error":"code already used"})"});
         return link;
       },
       "code already used", std::nullopt, true},
      {"exchange without token",
       [](FakeAuthServices& s, std::string link) {
         s.script("/api/desktop/exchange", {200, "{}"});
         return link;
       },
       "No token in response", std::nullopt, true},
      {"identity refused",
       [](FakeAuthServices& s, std::string link) {
         s.script("/v1/accounts:signInWithCustomToken", {400, "INVALID_CUSTOM_TOKEN"});
         return link;
       },
       "Firebase custom token authentication failed: INVALID_CUSTOM_TOKEN", std::nullopt, true},
      {"identity lifetime as a number",
       [](FakeAuthServices& s, std::string link) {
         s.script("/v1/accounts:signInWithCustomToken",
                  {200, R"({"idToken":"i","refreshToken":"r","expiresIn":3600})"});
         return link;
       },
       "Failed to parse Firebase response: invalid type: integer `3600`, expected a string at line 1 column 50",
       std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    **shared().state.lock() = AuthState{};
    FakeAuthServices services;
    const std::string link = c.prepare(services, start_and_follow(services));
    auto done = handle_auth_deep_link(link);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), c.error);
    const json snapshot = snapshot_json();
    EXPECT_EQ(snapshot["isAuthenticated"], false);
    EXPECT_EQ(snapshot["isWaiting"], c.attempt_kept);
    EXPECT_EQ(snapshot["error"], c.last_error ? json(*c.last_error) : json(nullptr));
    EXPECT_EQ(stored_token(), std::nullopt);
  }
}

TEST_F(Auth, TheLinkParserTakesTheLastRepeatedKeyAndNoDecoding) {
  FakeAuthServices services;
  const std::string link = start_and_follow(services);
  const std::string code = link.substr(link.find("code=") + 5, link.find('&') - link.find("code=") - 5);
  const std::string state = link.substr(link.find("state=") + 6);
  // Reordered, with a stale code before the good one.
  auto done = handle_auth_deep_link(fmt::format("kavel://auth?state={}&code=stale&code={}", state, code));
  EXPECT_TRUE(done) << done.error();
}

TEST_F(Auth, AnAttemptLastsThreeHundredSeconds) {
  VirtualClock clock;
  FakeAuthServices services;
  const std::string link = start_and_follow(services);
  clock.advance(std::chrono::seconds(300));
  EXPECT_TRUE(snapshot_json()["isWaiting"]);
  clock.advance(std::chrono::seconds(1));
  const json expired = snapshot_json();
  EXPECT_FALSE(expired["isWaiting"]);
  EXPECT_EQ(expired["signInUrl"], nullptr);
  EXPECT_EQ(expired["error"], "Sign-in session timed out. Please try again.");
  EXPECT_EQ(handle_auth_deep_link(link).error(), "No active sign-in attempt found");

  // The link itself is refused at 301 s with the expired snapshot sent.
  const std::string second = start_and_follow(services);
  clock.advance(std::chrono::seconds(301));
  EXPECT_EQ(handle_auth_deep_link(second).error(), "Sign-in session expired");
  EXPECT_EQ(json::parse(auth_events().back())["error"], "Sign-in session expired. Please start again.");
}

TEST_F(Auth, AStalledServiceGivesUpAfterTheTimeOut) {
  FakeAuthServices services;
  set_auth_timeouts({std::chrono::milliseconds(200), std::chrono::milliseconds(300)});
  services.script("/api/desktop/exchange", {200, "{}", true});
  const std::string link = start_and_follow(services);
  auto done = handle_auth_deep_link(link);
  ASSERT_FALSE(done);
  EXPECT_THAT(done.error(), testing::StartsWith("Failed to reach desktop exchange endpoint: "));
  EXPECT_THAT(done.error(), testing::Not(testing::HasSubstr("127.0.0.1")));
}

// ---- session restore ----

struct RestoreCase {
  const char* label;
  std::optional<ScriptedAnswer> token_answer;  // nullopt: the fake's own logic
  bool offline;
  bool token_kept;
  bool cache_kept;
  bool signed_in;
  const char* log_line;
};

TEST_F(Auth, RestoreOutcomes) {
  const std::vector<RestoreCase> cases = {
      {"refreshed", std::nullopt, false, true, true, true, "Silent session restoration succeeded: email=ada@example.com"},
      {"refused 400", ScriptedAnswer{400, "{}"}, false, false, false, false,
       "Refresh token rejected by Firebase (HTTP 400 Bad Request); removing from Credential Manager"},
      {"unavailable 503 is offline", ScriptedAnswer{503, ""}, true, true, true, true,
       "Silent refresh failed (network unreachable): HTTP 503 Service Unavailable. Continuing in offline mode without "
       "blocking dictation."},
      {"rate limited 429 is offline", ScriptedAnswer{429, ""}, true, true, true, true,
       "Silent refresh failed (network unreachable): HTTP 429 Too Many Requests. Continuing in offline mode without "
       "blocking dictation."},
      {"unreadable success", ScriptedAnswer{200, "not json"}, false, true, true, true,
       "Found saved refresh token; refreshing session silently in background"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    **shared().state.lock() = AuthState{};
    fake::reset_credentials();
    fake::reset_shell();
    FakeAuthServices services;
    // A token that needs form encoding reaches the service intact.
    services.refresh_token = "tok en+/=&é";
    if (c.token_answer) services.script("/v1/token", *c.token_answer);
    fake::put_credential(kCredentialService, kRefreshTokenUserName, services.refresh_token);
    save_cached_user({"user-1", "ada@example.com", "Ada", std::nullopt});
    LogCapture capture;
    restore_session();
    const json snapshot = snapshot_json();
    EXPECT_EQ(snapshot["isOffline"], c.offline);
    EXPECT_EQ(snapshot["isAuthenticated"], c.signed_in);
    EXPECT_EQ(stored_token().has_value(), c.token_kept);
    EXPECT_EQ(std::filesystem::exists(cache_file()), c.cache_kept);
    EXPECT_THAT(captured_text(capture), testing::Contains(c.log_line));
    if (!c.signed_in) {
      EXPECT_EQ(auth_events().back(), kSignedOut);
    }
  }
}

TEST_F(Auth, RestoreWithoutNetworkKeepsTheCachedUserOffline) {
  fake::put_credential(kCredentialService, kRefreshTokenUserName, "token");
  save_cached_user({"user-1", "ada@example.com", std::nullopt, std::nullopt});
  ::setenv("KAVEL_SECURETOKEN_URL", "http://127.0.0.1:9", 1);  // nothing listens there
  restore_session();
  ::unsetenv("KAVEL_SECURETOKEN_URL");
  const json snapshot = snapshot_json();
  EXPECT_TRUE(snapshot["isAuthenticated"]);
  EXPECT_TRUE(snapshot["isOffline"]);
  EXPECT_EQ(auth_events().size(), 1u);
  EXPECT_TRUE(stored_token());
}

TEST_F(Auth, ABlankStoredTokenIsNoTokenAndNothingIsSent) {
  FakeAuthServices services;
  fake::put_credential(kCredentialService, kRefreshTokenUserName, "   ");
  LogCapture capture;
  restore_session();
  EXPECT_THAT(captured_text(capture),
              testing::Contains("No saved credentials in Windows Credential Manager; starting in signed-out mode"));
  EXPECT_TRUE(services.requests().empty());
  EXPECT_EQ(snapshot_json().dump(), kSignedOut);
}

TEST_F(Auth, ARefreshFinishingAfterSignOutDoesNotSignTheUserBackIn) {
  FakeAuthServices services;
  services.script("/v1/token", {200,
                                R"({"id_token":"id-token-1","refresh_token":"renewed","expires_in":"3600","user_id":"u"})",
                                true});
  fake::put_credential(kCredentialService, kRefreshTokenUserName, "refresh-token-1");
  auto restore = std::async(std::launch::async, [] { restore_session(); });
  ASSERT_TRUE(services.wait_for_stalled());
  auto call = [](const char* command) {
    platform::Invocation invocation{command, json::object(), {}};
    std::promise<platform::IpcReply> reply;
    invocation.reply = [&reply](platform::IpcReply r) { reply.set_value(std::move(r)); };
    EXPECT_TRUE(dispatch_invoke(invocation));
    return reply.get_future().get();
  };
  ASSERT_TRUE(call("sign_out"));
  services.release_stalled();
  restore.get();
  EXPECT_EQ(stored_token(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(cache_file()));
  EXPECT_EQ(snapshot_json().dump(), kSignedOut);
  EXPECT_EQ(auth_events().back(), kSignedOut);
}

// ---- commands ----

platform::IpcReply call(const std::string& command, json args = json::object()) {
  platform::Invocation invocation{command, std::move(args), {}};
  std::promise<platform::IpcReply> reply;
  invocation.reply = [&reply](platform::IpcReply r) { reply.set_value(std::move(r)); };
  EXPECT_TRUE(dispatch_invoke(invocation)) << command;
  return reply.get_future().get();
}

TEST_F(Auth, SignOutClearsEverythingAndReportsWhatStayed) {
  FakeAuthServices services;
  ASSERT_TRUE(handle_auth_deep_link(start_and_follow(services)));
  LogCapture capture;
  EXPECT_EQ(call("sign_out")->dump(), "null");
  EXPECT_EQ(stored_token(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(cache_file()));
  EXPECT_EQ(snapshot_json().dump(), kSignedOut);
  EXPECT_THAT(captured_text(capture), testing::Contains("User signed out"));
  // Nothing left to delete is still a clean sign-out.
  EXPECT_EQ(call("sign_out")->dump(), "null");

  fake::put_credential(kCredentialService, kRefreshTokenUserName, "t");
  fake::fail_next_credential_operation("store locked");
  auto failed = call("sign_out");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Signed out, but the stored sign-in token could not be removed (store locked)");
  EXPECT_EQ(snapshot_json().dump(), kSignedOut);
  EXPECT_EQ(auth_events().back(), kSignedOut);
}

TEST_F(Auth, StoreAuthTokensSignsInOnlyWhenTheTokenIsKept) {
  auto reply = call("store_auth_tokens", {{"idToken", "i"}, {"refreshToken", "r"}, {"email", "e@x"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(),
            R"({"isAuthenticated":true,"user":{"uid":"","email":"e@x","displayName":null,"photoURL":null},"isOffline":false,"isWaiting":false,"signInUrl":null,"error":null})");
  EXPECT_EQ(stored_token(), "r");
  EXPECT_FALSE(std::filesystem::exists(cache_file()));

  ASSERT_TRUE(call("store_auth_tokens", {{"idToken", "i2"}, {"refreshToken", "   "}}));  // blank: store untouched
  EXPECT_EQ(stored_token(), "r");

  ASSERT_TRUE(call("sign_out"));
  fake::fail_next_credential_operation("store locked");
  auto refused = call("store_auth_tokens", {{"idToken", "i"}, {"refreshToken", "r"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to save token to Windows Credential Manager: store locked");
  EXPECT_EQ(snapshot_json().dump(), kSignedOut);
}

TEST_F(Auth, CommandsAnswerThroughTheDispatcher) {
  FakeAuthServices services;
  auto url = call("start_desktop_auth", {{"provider", nullptr}});
  ASSERT_TRUE(url);
  EXPECT_TRUE(snapshot_json()["isWaiting"]);
  // The status is the state and whether a sign-in site is set up (the fake stands in for one).
  auto status = *call("get_auth_status");
  EXPECT_EQ(status["signInAvailable"], true);
  status.erase("signInAvailable");
  EXPECT_EQ(status.dump(), call("get_auth_state")->dump());
  EXPECT_EQ(call("cancel_sign_in")->dump(), "null");
  EXPECT_EQ(call("get_auth_state")->dump(), kSignedOut);
  EXPECT_EQ(call("handle_deep_link", {{"url", "kavel://other"}}).error(), "Ignored: not an auth deep link");
  EXPECT_EQ(call("handle_deep_link", json::object()).error(), "invalid args `url` for command `handle_deep_link`: command handle_deep_link missing required key url");
  EXPECT_EQ(call("open_external_url", {{"url", "https://example.com/help"}})->dump(), "null");
  EXPECT_EQ(call("open_external_url", {{"url", "file:///etc/passwd"}}).error(),
            "Refusing to open a link that is not an http or https URL");
  EXPECT_EQ(fake::opened_links().back(), "https://example.com/help");
}

// A build that kept the placeholder site origin has nowhere to sign in; only a loopback site
// given for tests changes that.
TEST_F(Auth, SignInIsUnavailableWithThePlaceholderSiteOrigin) {
  const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"https://attacker.test", false}, {"http://127.0.0.1:9", true}};
  for (const auto& [site, available] : cases) {
    if (site != nullptr) ::setenv("KAVEL_SITE_URL", site, 1);
    EXPECT_EQ(sign_in_site_configured(), available) << (site ? site : "no override");
    EXPECT_EQ((*call("get_auth_status"))["signInAvailable"], available) << (site ? site : "no override");
    ::unsetenv("KAVEL_SITE_URL");
  }
}

TEST_F(Auth, APoisonedLockIsReportedByEveryStateCommand) {
  try {
    auto guard = shared().state.lock();
    throw std::runtime_error("fail inside");
  } catch (const std::runtime_error&) {
  }
  for (const char* command : {"get_auth_state", "start_sign_in", "cancel_sign_in", "sign_out"}) {
    EXPECT_EQ(call(command).error(), "poisoned lock: another task failed inside") << command;
  }
}

// ---- records ----

TEST(AuthRecords, CachedProfilesReadLeniently) {
  struct Case {
    const char* text;
    std::optional<UserProfile> profile;
  };
  const Case cases[] = {
      {R"({"uid":"u","email":"e","displayName":null,"photoURL":null})", UserProfile{"u", "e", std::nullopt, std::nullopt}},
      {R"({"uid":"u","email":"e","photoUrl":"p","extra":[1]})", UserProfile{"u", "e", std::nullopt, "p"}},
      {R"({"uid":"u","email":"e","photoURL":"p","photoUrl":"q"})", std::nullopt},
      {R"({"uid":"u"})", std::nullopt},
      {R"({"uid":null,"email":"e"})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_user_profile(c.text);
    EXPECT_EQ(read ? std::optional(*read) : std::nullopt, c.profile);
  }
}

}  // namespace
}  // namespace kavel
