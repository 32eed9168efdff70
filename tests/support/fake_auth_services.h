#pragma once
// A strict loopback fake of the three services sign-in talks to, on one cpp-httplib server:
//   the product web site:      GET /login, POST /api/desktop/exchange, GET /api/auth/user
//   the identity service:      POST /v1/accounts:signInWithCustomToken, POST /v1/accounts:lookup
//   the secure-token service:  POST /v1/token
// /login records state and challenge and answers 302 to kavel://auth?code=…&state=…; the exchange
// accepts a code once, only with the verifier whose base64url(SHA-256) is the challenge; the
// identity and token endpoints check the key, the bearer and the form body as the real ones do.
// Any endpoint can be scripted to answer a status, a body of its own, or to stall.
// While alive it points KAVEL_SITE_URL, KAVEL_IDENTITY_URL, KAVEL_SECURETOKEN_URL and
// KAVEL_FIREBASE_API_KEY at itself.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/crypto.h"
#include "core/encoding.h"

namespace kavel::test_support {

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  bool stall = false;  // hold the request until release_stalled() (or the server stops)
};

struct AuthRequestRecord {
  std::string method;
  std::string target;  // path and query as sent
  httplib::Headers headers;
  std::string body;
};

class FakeAuthServices {
 public:
  static constexpr const char* kApiKey = "test-web-api-key";

  // The account the services sign in.
  std::string uid = "user-1";
  std::string email = "ada@example.com";
  std::string lookup_display_name = "Ada Lovelace";
  std::string id_token = "id-token-1";
  std::string refresh_token = "refresh-token-1";
  std::string expires_in = "3600";

  FakeAuthServices() {
    server_.Get("/login", [this](const httplib::Request& req, httplib::Response& res) { login(req, res); });
    route_post("/api/desktop/exchange", [this](const httplib::Request& req, httplib::Response& res) { exchange(req, res); });
    server_.Get("/api/auth/user", [this](const httplib::Request& req, httplib::Response& res) {
      if (answer_scripted("/api/auth/user", req, res)) return;
      if (req.get_header_value("Authorization") != "Bearer " + id_token) return refuse(res, 401);
      res.set_content(R"({"user":{"email":"site@example.com","displayName":null}})", "application/json");
    });
    route_post("/v1/accounts:signInWithCustomToken",
               [this](const httplib::Request& req, httplib::Response& res) { custom_token(req, res); });
    route_post("/v1/accounts:lookup", [this](const httplib::Request& req, httplib::Response& res) { lookup(req, res); });
    route_post("/v1/token", [this](const httplib::Request& req, httplib::Response& res) { token(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = fmt::format("http://127.0.0.1:{}", port_);
    for (const char* name : {"KAVEL_SITE_URL", "KAVEL_IDENTITY_URL", "KAVEL_SECURETOKEN_URL"}) {
      ::setenv(name, base.c_str(), 1);
    }
    ::setenv("KAVEL_FIREBASE_API_KEY", kApiKey, 1);
  }

  ~FakeAuthServices() {
    release_stalled();
    server_.stop();
    thread_.join();
    for (const char* name : {"KAVEL_SITE_URL", "KAVEL_IDENTITY_URL", "KAVEL_SECURETOKEN_URL", "KAVEL_FIREBASE_API_KEY"}) {
      ::unsetenv(name);
    }
  }

  FakeAuthServices(const FakeAuthServices&) = delete;
  FakeAuthServices& operator=(const FakeAuthServices&) = delete;

  int port() const { return port_; }

  // From now on the endpoint at `path` answers this instead of its own logic.
  void script(const std::string& path, ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    scripted_[path] = std::move(answer);
  }
  void unscript(const std::string& path) {
    std::lock_guard lock(mutex_);
    scripted_.erase(path);
  }
  void release_stalled() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }
  // Blocks until a request is stalled at an endpoint (up to 5 s).
  bool wait_for_stalled() {
    std::unique_lock lock(mutex_);
    return stalled_cv_.wait_for(lock, std::chrono::seconds(5), [this] { return stalled_ > 0; });
  }

  std::vector<AuthRequestRecord> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r.target.substr(0, r.target.find('?')));
    return out;
  }

  // Follows the sign-in URL as a browser would and returns the kavel:// link it was sent to.
  std::string follow_sign_in(const std::string& sign_in_url) {
    const std::string prefix = fmt::format("http://127.0.0.1:{}", port_);
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Get(sign_in_url.substr(prefix.size()));
    if (!res || res->status != 302) return {};
    return res->get_header_value("Location");
  }

 private:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  void route_post(const std::string& path, Handler handler) { server_.Post(path, std::move(handler)); }

  void record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.target, req.headers, req.body});
  }

  bool answer_scripted(const std::string& path, const httplib::Request& req, httplib::Response& res) {
    record(req);
    std::unique_lock lock(mutex_);
    const auto found = scripted_.find(path);
    if (found == scripted_.end()) return false;
    const ScriptedAnswer answer = found->second;
    if (answer.stall) {
      ++stalled_;
      stalled_cv_.notify_all();
      released_cv_.wait(lock, [this] { return released_; });
      --stalled_;
    }
    res.status = answer.status;
    res.set_content(answer.body, "application/json");
    return true;
  }

  static void refuse(httplib::Response& res, int status) {
    res.status = status;
    res.set_content(R"({"error":{"message":"refused"}})", "application/json");
  }

  bool has_key(const httplib::Request& req) { return req.get_param_value("key") == kApiKey; }

  void login(const httplib::Request& req, httplib::Response& res) {
    if (answer_scripted("/login", req, res)) return;
    const std::string state = req.get_param_value("state");
    const std::string challenge = req.get_param_value("challenge");
    if (req.get_param_value("source") != "desktop" || state.empty() || challenge.empty()) return refuse(res, 400);
    std::string code;
    {
      std::lock_guard lock(mutex_);
      code = fmt::format("code-{}", ++codes_issued_);
      challenges_[code] = challenge;
    }
    res.status = 302;
    res.set_header("Location", fmt::format("kavel://auth?code={}&state={}", code, state));
  }

  void exchange(const httplib::Request& req, httplib::Response& res) {
    if (answer_scripted("/api/desktop/exchange", req, res)) return;
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body["code"].is_string() || !body["verifier"].is_string()) return refuse(res, 400);
    const std::string code = body["code"];
    const std::string verifier = body["verifier"];
    std::lock_guard lock(mutex_);
    const auto found = challenges_.find(code);
    const auto digest = sha256(std::string_view(verifier));
    if (found == challenges_.end() || !digest || base64url_encode(*digest) != found->second) return refuse(res, 400);
    challenges_.erase(found);  // a code is good once
    custom_tokens_.insert("custom-" + code);
    res.set_content(nlohmann::json{{"customToken", "custom-" + code}, {"email", email}}.dump(), "application/json");
  }

  void custom_token(const httplib::Request& req, httplib::Response& res) {
    if (answer_scripted("/v1/accounts:signInWithCustomToken", req, res)) return;
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    std::lock_guard lock(mutex_);
    if (!has_key(req) || !body.is_object() || body.value("returnSecureToken", false) != true ||
        !body["token"].is_string() || !custom_tokens_.contains(body["token"].get<std::string>())) {
      return refuse(res, 400);
    }
    res.set_content(nlohmann::json{{"idToken", id_token}, {"refreshToken", refresh_token}, {"expiresIn", expires_in},
                                   {"localId", uid}}
                        .dump(),
                    "application/json");
  }

  void lookup(const httplib::Request& req, httplib::Response& res) {
    if (answer_scripted("/v1/accounts:lookup", req, res)) return;
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!has_key(req) || !body.is_object() || body.value("idToken", "") != id_token) return refuse(res, 400);
    res.set_content(nlohmann::json{{"users", {{{"localId", uid}, {"email", email}, {"displayName", lookup_display_name}}}}}
                        .dump(),
                    "application/json");
  }

  void token(const httplib::Request& req, httplib::Response& res) {
    if (answer_scripted("/v1/token", req, res)) return;
    if (!has_key(req) || req.get_header_value("Content-Type") != "application/x-www-form-urlencoded" ||
        req.get_param_value("grant_type") != "refresh_token" || req.get_param_value("refresh_token") != refresh_token) {
      return refuse(res, 400);
    }
    res.set_content(nlohmann::json{{"id_token", id_token}, {"refresh_token", refresh_token}, {"expires_in", expires_in},
                                   {"user_id", uid}}
                        .dump(),
                    "application/json");
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable stalled_cv_;
  std::condition_variable released_cv_;
  int stalled_ = 0;
  bool released_ = false;
  int codes_issued_ = 0;
  std::map<std::string, std::string> challenges_;
  std::set<std::string> custom_tokens_;
  std::map<std::string, ScriptedAnswer> scripted_;
  std::vector<AuthRequestRecord> requests_;
};

}  // namespace kavel::test_support
