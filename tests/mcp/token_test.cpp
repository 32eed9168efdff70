#include "mcp/internal/token.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

#include "core/log.h"
#include "mcp_fixture.h"

namespace kavel {
namespace {

namespace fake = platform::fake;

class McpToken : public testing::McpFixture {
 protected:
  void write_token_file(std::string_view text) const { std::ofstream(config_dir() / "mcp_token.txt") << text; }
  std::string load() { return load_or_create_mcp_token().value(); }
};

bool is_new_token(const std::string& token) {
  return token.size() == 64 && std::ranges::all_of(token, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST_F(McpToken, TheStoreComesFirstTrimmedOfWhiteSpace) {
  store_token("  stored-token\r\n\u3000");
  write_token_file("file-token");
  EXPECT_EQ(load(), "stored-token");
}

TEST_F(McpToken, TheFileIsReadWhenTheStoreHasNoneAndNeverCopied) {
  store_token(" \n\t ");
  write_token_file("\nfile-token \n");
  EXPECT_EQ(load(), "file-token");
  EXPECT_EQ(load(), "file-token");
  EXPECT_EQ(stored_token(), " \n\t ");
}

TEST_F(McpToken, ANewTokenIsMadeOnceAndReadBack) {
  write_token_file("   ");
  const std::string first = load();
  EXPECT_TRUE(is_new_token(first)) << first;
  EXPECT_EQ(stored_token(), first);
  EXPECT_EQ(load(), first);
  EXPECT_EQ(std::ifstream(config_dir() / "mcp_token.txt").get(), ' ');  // never written
  EXPECT_NE(generate_mcp_token().value(), generate_mcp_token().value());
}

TEST_F(McpToken, AnUnsavedTokenStaysInForceUntilTheStoreTakesIt) {
  LogCapture logs;
  fake::fail_credential_operations("store locked");
  const std::string token = load();
  EXPECT_TRUE(is_new_token(token));
  EXPECT_EQ(load(), token);
  EXPECT_EQ(load(), token);
  EXPECT_FALSE(logs.contains_text(token));
  EXPECT_EQ(std::ranges::count_if(logs.records(), [](const LogRecord& r) { return r.level == LogLevel::Warn; }), 1);

  // A regenerated token replaces it, saved or not.
  const std::string regenerated = generate_mcp_token().value();
  save_mcp_token(regenerated);
  EXPECT_EQ(load(), regenerated);

  fake::fail_credential_operations(std::nullopt);
  EXPECT_EQ(load(), regenerated);
  EXPECT_EQ(stored_token(), regenerated);
}

// The token is held in memory once read: requests cost no store round trip, and a token saved
// by the regenerate command replaces it at once, even while the store refuses it.
TEST_F(McpToken, TheTokenReadOnceIsHeldAndASavedOneReplacesIt) {
  store_token("first");
  EXPECT_EQ(load(), "first");
  fake::fail_credential_operations("store locked");
  EXPECT_EQ(load(), "first");

  save_mcp_token("second");
  EXPECT_EQ(load(), "second");
  fake::fail_credential_operations(std::nullopt);
  EXPECT_EQ(load(), "second");
  EXPECT_EQ(stored_token(), "second");
}

// A token from the file is read again on every use, so an edit is in force at once, and a file
// emptied or removed sends the next use back to the store.
TEST_F(McpToken, AnEditOfTheTokenFileIsInForceAtOnce) {
  write_token_file("file-token-1");
  EXPECT_EQ(load(), "file-token-1");
  write_token_file("file-token-2");
  EXPECT_EQ(load(), "file-token-2");
  store_token("stored-token");
  std::filesystem::remove(config_dir() / "mcp_token.txt");
  EXPECT_EQ(load(), "stored-token");
}

// Concurrent first uses agree on one token and save only that one.
TEST_F(McpToken, ConcurrentFirstUsesMakeOneToken) {
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (auto& token : seen) threads.emplace_back([&token, this] { token = load(); });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(is_new_token(seen[0])) << seen[0];
  for (const auto& token : seen) EXPECT_EQ(token, seen[0]);
  EXPECT_EQ(stored_token(), seen[0]);
}

}  // namespace
}  // namespace kavel
