#include "app/internal/frontend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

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

}  // namespace
