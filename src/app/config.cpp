#include "app/internal/config.h"

#include <fmt/format.h>

#include "app/internal/frontend.h"

namespace kavel {
namespace {

// The product web site and the identity service's account and token hosts (the built-in
// origins; tests reach fakes through environment variables instead).
constexpr const char* kSiteOrigin = "https://kavel.app";
constexpr const char* kIdentityOrigin = "https://identitytoolkit.googleapis.com";
constexpr const char* kSecureTokenOrigin = "https://securetoken.googleapis.com";

std::string content_security_policy() {
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
      "img-src 'self' data: https:; connect-src 'self' {} {} {} http://localhost:* http://127.0.0.1:*",
      kSiteOrigin, kIdentityOrigin, kSecureTokenOrigin);
}

platform::WindowConfig settings_window() {
  platform::WindowConfig w;
  w.label = "settings";
  w.url = "index.html?window=settings";
  w.title = "Kavel";
  w.width = 960;
  w.height = 640;
  w.min_width = 800;
  w.min_height = 560;
  w.center = true;
  return w;  // the rest: resizable, focused, visible only when shown, own title bar, shadow
}

platform::WindowConfig overlay_window() {
  platform::WindowConfig w;
  w.label = "overlay";
  w.url = "index.html?window=overlay";
  w.title = "Kavel Overlay";
  w.width = 460;
  w.height = 92;
  w.resizable = false;
  w.focus = false;
  w.transparent = true;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.shadow = false;
  return w;
}

std::vector<platform::AccessRule> access_rights() {
  return {
      {"window",
       {"read-queries", "show", "hide", "close", "minimize", "maximize", "unmaximize", "toggle-maximize",
        "start-dragging"}},
      {"webview", {"read-queries", "internal-toggle-devtools"}},
      {"app", {"version", "identifier", "bundle-type", "multiwindow-support", "register-listener", "remove-listener"}},
      {"event", {"emit", "emit-to", "listen", "unlisten"}},
      {"path",
       {"resolve", "resolve-directory", "normalize", "join", "dirname", "extname", "basename", "is-absolute"}},
      {"image", {"default"}},
      {"menu", {"default"}},
      {"tray", {"default"}},
      {"resources", {"default"}},
      {"updater", {"check", "download", "install", "download-and-install"}},
      {"opener", {"open-url", "reveal-item-in-dir"}},
      {"deep-link", {"get-current"}},
  };
}

}  // namespace

platform::ShellConfig app_config() {
  platform::ShellConfig config;
  config.product_name = "Kavel";
  config.version = "0.1.0";
  config.identifier = kAppIdentifier;
  config.authors = "Kavel Team";
  config.description = "Kavel Desktop Application";
  config.dev_server_url = "http://localhost:1420";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  config.deep_link_schemes = {"kavel"};
  config.updater_endpoints = {fmt::format("{}/api/releases/latest.json", kSiteOrigin)};
  config.updater_public_key = "";  // supplied by the release build, which signs the updates
  config.content_security_policy = content_security_policy();
  config.windows = {settings_window(), overlay_window()};
  config.access_rights = access_rights();
  config.asset = [](std::string_view site_path) { return frontend_asset(site_path); };
  config.page_asset = [](std::string_view site_path, std::string_view window_label) {
    return frontend_page(site_path, window_label);
  };
  return config;
}

}  // namespace kavel
