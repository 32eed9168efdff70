#include "app/internal/frontend.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "core/unicode.h"
#include "app/internal/frontend_table.h"

namespace kavel {
namespace {

using frontend_detail::FrontendEntry;

std::span<const FrontendEntry> entries() {
  return {frontend_detail::kFrontendEntries, frontend_detail::kFrontendEntryCount};
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
}};

}  // namespace

std::string_view content_type_for(std::string_view site_path) {
  const auto slash = site_path.rfind('/');
  const auto dot = site_path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  const std::string extension = to_lower(site_path.substr(dot));
  for (const auto& [known, type] : kContentTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

std::expected<FrontendAsset, std::string> frontend_asset(std::string_view site_path) {
  const auto all = entries();
  const auto it = std::lower_bound(all.begin(), all.end(), site_path,
                                   [](const FrontendEntry& e, std::string_view path) { return e.site_path < path; });
  if (it == all.end() || it->site_path != site_path || it->site_path[0] == '\0') {
    return std::unexpected(fmt::format("no embedded front-end file at {}", site_path));
  }
  FrontendAsset asset{std::string(content_type_for(site_path)), std::string(it->original_size, '\0')};
  std::size_t decoded = asset.body.size();
  const auto result = BrotliDecoderDecompress(it->compressed_size, kavel_frontend_blob_begin + it->offset, &decoded,
                                              reinterpret_cast<std::uint8_t*>(asset.body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.body.size()) {
    return std::unexpected(fmt::format("embedded front-end file {} is damaged", site_path));
  }
  return asset;
}

std::vector<std::string_view> frontend_paths() {
  std::vector<std::string_view> paths;
  for (const auto& e : entries()) {
    if (e.site_path[0] != '\0') paths.emplace_back(e.site_path);
  }
  return paths;
}

}  // namespace kavel
