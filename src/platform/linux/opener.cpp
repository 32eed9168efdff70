#include "platform/opener.h"

#include <gio/gio.h>

#include <fmt/format.h>

namespace kavel::platform {

std::expected<void, std::string> open_in_browser(std::string_view url) {
  std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  const std::string scheme = uri != nullptr ? g_uri_get_scheme(uri) : "";
  const bool web = uri != nullptr && (scheme == "http" || scheme == "https") && g_uri_get_host(uri) != nullptr &&
                   *g_uri_get_host(uri) != '\0';
  if (uri != nullptr) g_uri_unref(uri);
  // The link itself stays out of the texts: sign-in links carry one-time values.
  if (!web) return std::unexpected("Refusing to open a link that is not an http or https URL");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
    std::string reason = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return std::unexpected(fmt::format("Failed to open the link in the default browser: {}", reason));
  }
  return {};
}

}  // namespace kavel::platform
