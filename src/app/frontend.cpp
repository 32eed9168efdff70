#include "app/internal/frontend.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/unicode.h"
#include "app/internal/commands.h"
#include "app/internal/frontend_table.h"
#include "platform/shell.h"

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

// The calls the settings window's first view (home) makes as it opens, none with arguments.
constexpr std::array<std::string_view, 4> kFirstViewCommands{"get_settings", "get_history", "list_available_models",
                                                            "list_cloud_engines"};

// The window whose page comes with its first view's replies.
constexpr std::string_view kFirstViewWindow = "settings";

// The first view's calls whose replies set-up starts ahead (see prepare_first_view_replies).
constexpr std::array<std::string_view, 1> kRepliesStartedAhead{"list_cloud_engines"};

// A reply caught from the dispatcher while the caller waits; one that comes later (from another
// thread) is let go.
struct CaughtReply {
  std::mutex mutex;
  bool closed = false;
  std::optional<platform::IpcReply> reply;
};

// The reply of `command` as the dispatcher gives it now, through the same handler the page's own
// call reaches; none when it fails or does not answer at once.
std::optional<nlohmann::ordered_json> reply_now(std::string_view command, std::string_view window_label) {
  auto caught = std::make_shared<CaughtReply>();
  platform::Invocation call{std::string(command), IpcPayload{nlohmann::json::object()},
                            [caught](platform::IpcReply reply) {
                              std::lock_guard lock(caught->mutex);
                              if (!caught->closed) caught->reply = std::move(reply);
                            },
                            std::string(window_label)};
  if (!dispatch_invoke(call)) return std::nullopt;
  std::lock_guard lock(caught->mutex);
  caught->closed = true;
  if (!caught->reply || !*caught->reply) return std::nullopt;
  return std::move(**caught->reply);
}

// Replies being worked out ahead, by command; each is taken once.
struct RepliesAhead {
  std::mutex mutex;
  std::map<std::string, std::shared_future<std::optional<nlohmann::ordered_json>>, std::less<>> started;
};

RepliesAhead& replies_ahead() {
  static RepliesAhead ahead;
  return ahead;
}

std::optional<std::shared_future<std::optional<nlohmann::ordered_json>>> take_reply_ahead(std::string_view command) {
  RepliesAhead& ahead = replies_ahead();
  std::lock_guard lock(ahead.mutex);
  const auto found = ahead.started.find(command);
  if (found == ahead.started.end()) return std::nullopt;
  auto reply = std::move(found->second);
  ahead.started.erase(found);
  return reply;
}

// The replies of the first view's calls: those started ahead as they came out, the rest as the
// dispatcher gives them now.
nlohmann::ordered_json first_view_replies(std::string_view window_label) {
  auto replies = nlohmann::ordered_json::object();
  for (const auto command : kFirstViewCommands) {
    auto ahead = take_reply_ahead(command);
    auto reply = ahead ? ahead->get() : reply_now(command, window_label);
    if (reply) replies[std::string(command)] = std::move(*reply);
  }
  return replies;
}

// The data block goes before the page's first script (the module, at the end of the body), so it
// is in the document before any script can run. Inside it "<" is written as its JSON escape (in
// JSON it only occurs inside strings), so no text in the data, a transcript holding "</script>"
// say, can end the block or open a comment.
std::string with_first_view_data(std::string html, const nlohmann::ordered_json& replies) {
  const std::string json = replies.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string block = R"(<script type="application/json" id="kavel-first-view">)";
  for (const char c : json) {
    if (c == '<') {
      block += "\\u003c";
    } else {
      block += c;
    }
  }
  block += "</script>\n  ";
  auto at = html.find("<script");
  if (at == std::string::npos) at = html.find("</body>");
  html.insert(at == std::string::npos ? html.size() : at, block);
  return html;
}

}  // namespace

std::optional<FrontendAsset> frontend_page(std::string_view site_path, std::string_view window_label) {
  if (site_path != "/index.html" || window_label != kFirstViewWindow) return std::nullopt;
  auto document = frontend_asset(site_path);
  if (!document) return std::nullopt;
  document->body = with_first_view_data(std::move(document->body), first_view_replies(window_label));
  return std::move(*document);
}

void prepare_first_view_replies() {
  for (const auto command : kRepliesStartedAhead) {
    auto task = std::make_shared<std::packaged_task<std::optional<nlohmann::ordered_json>()>>(
        [command] { return reply_now(command, kFirstViewWindow); });
    auto reply = task->get_future().share();
    // Without a worker the page's request works the reply out itself.
    if (!platform::spawn_async([task] { (*task)(); })) continue;
    std::lock_guard lock(replies_ahead().mutex);
    replies_ahead().started.insert_or_assign(std::string(command), std::move(reply));
  }
}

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
