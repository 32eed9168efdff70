#pragma once
// The front end compiled into the executable: files stored brotli-compressed, looked up by their
// absolute path inside the site ("/index.html") and handed out decompressed with the content
// type their extension implies.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell_app.h"

namespace kavel {

using FrontendAsset = platform::ShellAsset;

// The file at `site_path` (query and fragment already removed), or "not found".
std::expected<FrontendAsset, std::string> frontend_asset(std::string_view site_path);

// Every embedded path, sorted.
std::vector<std::string_view> frontend_paths();

// "text/html; charset=utf-8" for ".html" and so on; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view site_path);

}  // namespace kavel
