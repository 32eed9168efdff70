#include "app/internal/frontend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "app/internal/commands.h"
#include "cloud_transcribe/cloud_transcribe.h"
#include "history/history.h"
#include "platform/fake/control.h"
#include "settings/settings.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
namespace fake = kavel::platform::fake;

std::string built_file(const fs::path& relative) {
  std::ifstream in(fs::path(KAVEL_FRONTEND_DIST) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FrontendTable, EveryEmbeddedFileComesBackAsItWasWritten) {
  const auto paths = kavel::frontend_paths();
  ASSERT_THAT(paths, testing::Contains("/index.html"));
  for (const auto path : paths) {
    const auto asset = kavel::frontend_asset(path);
    ASSERT_TRUE(asset) << asset.error();
    EXPECT_EQ(asset->body, built_file(fs::path(path).relative_path())) << path;
  }
  EXPECT_EQ(kavel::frontend_asset("/index.html")->content_type, "text/html; charset=utf-8");
}

TEST(FrontendTable, LookupIsByExactSitePath) {
  for (const char* path : {"index.html", "/INDEX.html", "/index.html?window=settings", "/", "", "/missing.js"}) {
    const auto asset = kavel::frontend_asset(path);
    ASSERT_FALSE(asset) << path;
    EXPECT_EQ(asset.error(), std::string("no embedded front-end file at ") + path);
  }
}

TEST(FrontendTable, ContentTypeFollowsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/assets/index-4f9a.js", "text/javascript; charset=utf-8"},
      {"/assets/index-4f9a.css", "text/css; charset=utf-8"},
      {"/icon.png", "image/png"},
      {"/fonts/inter.WOFF2", "font/woff2"},
      {"/fonts/inter.woff", "font/woff"},
      {"/assets.v2/README", "application/octet-stream"},
      {"/data.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(kavel::content_type_for(path), type) << path;
}

// The reply the page's own call of `command` gets.
nlohmann::ordered_json reply_of(std::string command) {
  std::promise<kavel::platform::IpcReply> replied;
  auto future = replied.get_future();
  kavel::platform::Invocation call{command, kavel::IpcPayload{nlohmann::json::object()},
                                   [&replied](kavel::platform::IpcReply r) { replied.set_value(std::move(r)); }};
  EXPECT_TRUE(kavel::dispatch_invoke(call)) << command;
  auto reply = future.get();
  EXPECT_TRUE(reply) << command;
  return reply ? *reply : nullptr;
}

class FrontendPage : public testing::Test {
 protected:
  FrontendPage() {
    fake::reset_all();
    fake::set_appdata_dir(temp_.path());
    fake::set_app_config_dir(temp_.path());
    kavel::register_settings_state(kavel::default_settings());
  }
  ~FrontendPage() override { fake::reset_all(); }

  kavel::test::TempDir temp_{"kavel-frontend-page"};
};

// The settings window's document carries the replies its first view's calls get, in a block
// before the page's script that no text in them can end; nothing else about the document changes.
TEST_F(FrontendPage, TheSettingsDocumentCarriesTheFirstViewsRepliesInABlockNoTextCanEnd) {
  const std::string hostile = "</script><script src=/x.js></script><!--<script>\n</SCRIPT>";
  ASSERT_TRUE(kavel::save_history(std::vector<kavel::HistoryEntry>{
      {"hist-1765900000000", hostile, 1765900000000, "15:46 UTC", 2400, "ggml-base.en-q5_1.bin", 100, 4}}));

  const auto page = kavel::frontend_page("/index.html", "settings");
  ASSERT_TRUE(page);
  const auto built = kavel::frontend_asset("/index.html");
  ASSERT_TRUE(built);
  EXPECT_EQ(page->content_type, built->content_type);

  const std::string open = R"(<script type="application/json" id="kavel-first-view">)";
  const auto start = page->body.find(open);
  ASSERT_NE(start, std::string::npos) << page->body;
  const auto end = page->body.find("</script>", start);
  ASSERT_NE(end, std::string::npos);
  const std::string data = page->body.substr(start + open.size(), end - start - open.size());
  EXPECT_EQ(data.find('<'), std::string::npos) << data;
  // The block comes before the page's own script and is all that was added.
  EXPECT_LT(end, page->body.find(R"(type="module")"));
  std::string without = page->body;
  without.erase(start, end + std::string_view("</script>\n  ").size() - start);
  EXPECT_EQ(without, built->body);

  const auto replies = nlohmann::ordered_json::parse(data);
  ASSERT_EQ(replies.size(), 4u) << data;
  for (const char* command : {"get_settings", "get_history", "list_available_models", "list_cloud_engines"}) {
    EXPECT_EQ(replies.at(command), reply_of(command)) << command;
  }
  EXPECT_EQ(replies["get_history"][0]["text"], hostile);
}

// The block from the page's document, parsed.
nlohmann::ordered_json first_view_block() {
  const auto page = kavel::frontend_page("/index.html", "settings");
  EXPECT_TRUE(page);
  if (!page) return nullptr;
  const std::string open = R"(<script type="application/json" id="kavel-first-view">)";
  const auto start = page->body.find(open) + open.size();
  return nlohmann::ordered_json::parse(page->body.substr(start, page->body.find("</script>", start) - start));
}

// A reply set-up worked out ahead is the one the call gets, and it serves one document only: a page
// loaded again after a key was stored says so.
TEST_F(FrontendPage, AReplyWorkedOutAheadServesTheFirstDocumentOnly) {
  kavel::prepare_first_view_replies();
  EXPECT_EQ(first_view_block().at("list_cloud_engines"), reply_of("list_cloud_engines"));

  ASSERT_TRUE(kavel::store_cloud_api_key("groq", "gsk_test_key"));
  const auto again = first_view_block().at("list_cloud_engines");
  EXPECT_EQ(again, reply_of("list_cloud_engines"));
  EXPECT_THAT(again.dump(), testing::HasSubstr(R"("has_api_key":true)"));
}

TEST_F(FrontendPage, OtherPagesAndFilesAreServedAsBuilt) {
  EXPECT_FALSE(kavel::frontend_page("/index.html", "overlay"));
  EXPECT_FALSE(kavel::frontend_page("/index.html", ""));
  for (const auto path : kavel::frontend_paths()) {
    if (path == "/index.html") continue;
    EXPECT_FALSE(kavel::frontend_page(path, "settings")) << path;
  }
}

}  // namespace
