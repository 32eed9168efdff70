#pragma once
// The front end compiled into the executable: files stored brotli-compressed, looked up by their
// absolute path inside the site ("/index.html") and handed out decompressed with the content
// type their extension implies.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell_app.h"

namespace kavel {

using FrontendAsset = platform::ShellAsset;

// The file at `site_path` (query and fragment already removed), or "not found".
std::expected<FrontendAsset, std::string> frontend_asset(std::string_view site_path);

// What the page of the window `window_label` is served at `site_path` when it is more than the
// embedded file: the settings window's document ("/index.html") carries the replies of the calls
// its first view makes as it opens, taken from the command dispatcher as the page is served, so
// that the view is built at once, without waiting for a call. They sit in a JSON block before the
// page's script, <script type="application/json" id="kavel-first-view">, as {command: reply}; a
// call that fails or does not answer at once is left out and the page makes it itself. None for
// every other file and window.
std::optional<FrontendAsset> frontend_page(std::string_view site_path, std::string_view window_label);

// Starts working out, on a worker thread, the first view's replies that are slow to give and cannot
// change before the page asks: whether each cloud engine has a key takes a keyring lookup per
// engine, and keys are only ever set from the settings window itself. frontend_page then takes
// that reply from here, once. Called by set-up while the settings page is still starting.
void prepare_first_view_replies();

// Every embedded path, sorted.
std::vector<std::string_view> frontend_paths();

// "text/html; charset=utf-8" for ".html" and so on; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view site_path);

}  // namespace kavel
