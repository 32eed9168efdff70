#include "auth/internal/common.h"

#include <atomic>
#include <cstdlib>

#include <fmt/format.h>

#include "auth/internal/state.h"
#include "core/log.h"
#include "core/service_url.h"
#include "core/unicode.h"
#include "platform/opener.h"

namespace kavel {
namespace {

// Build settings (CMake cache KAVEL_SITE_ORIGIN and KAVEL_WEB_API_KEY).
constexpr std::string_view kBuiltInSiteOrigin = KAVEL_SITE_ORIGIN;
constexpr std::string_view kPlaceholderSiteOrigin = KAVEL_PLACEHOLDER_SITE_ORIGIN;
constexpr std::string_view kBuiltInWebApiKey = KAVEL_WEB_API_KEY;
constexpr std::string_view kIdentityDefault = "https://identitytoolkit.googleapis.com";
constexpr std::string_view kSecureTokenDefault = "https://securetoken.googleapis.com";

std::atomic<std::int64_t> g_connect_ms{AuthTimeouts{}.connect.count()};
std::atomic<std::int64_t> g_total_ms{AuthTimeouts{}.total.count()};

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string site_base_url() {
  // The site receives the sign-in code, the verifier and the identity token as a bearer, and a
  // .env file in any parent folder can set this variable: only a loopback override is honoured.
  if (auto value = environment_text("KAVEL_SITE_URL")) {
    if (is_loopback_url(*value)) return *value;
    log_warn(kAuthLogTarget, "Ignoring KAVEL_SITE_URL: only a loopback address may replace the product web site");
  }
  return std::string(kBuiltInSiteOrigin);
}

bool sign_in_site_configured() {
  if (auto value = environment_text("KAVEL_SITE_URL"); value && is_loopback_url(*value)) return true;
  return !kBuiltInSiteOrigin.empty() && kBuiltInSiteOrigin != kPlaceholderSiteOrigin;
}

std::string web_api_key() {
  if (auto value = environment_text("KAVEL_FIREBASE_API_KEY")) return *value;
  return std::string(kBuiltInWebApiKey);
}

std::string identity_base_url() { return service_base_url("KAVEL_IDENTITY_URL", kIdentityDefault); }

std::string secure_token_base_url() { return service_base_url("KAVEL_SECURETOKEN_URL", kSecureTokenDefault); }

void set_auth_timeouts(AuthTimeouts timeouts) {
  g_connect_ms.store(timeouts.connect.count());
  g_total_ms.store(timeouts.total.count());
}

std::expected<void, std::string> open_url_in_browser(std::string_view url) {
  log_info(kAuthLogTarget, fmt::format("Launching default system browser: {}", url));
  return platform::open_in_browser(url);
}

HttpRequest auth_request(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  request.connect_timeout = std::chrono::milliseconds(g_connect_ms.load());
  request.timeout = std::chrono::milliseconds(g_total_ms.load());
  return request;
}

}  // namespace kavel
