#include "secrets/secrets.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/control.h"

namespace fake = kavel::platform::fake;

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

class CredentialTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_all(); }
  void TearDown() override { fake::reset_all(); }
};

TEST_F(CredentialTest, MakingAnEntryNamesServiceAndUserWithoutTouchingTheStore) {
  fake::fail_credential_operations("store locked");
  auto entry = kavel::credential_entry("firebase_refresh_token");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->service, "Kavel");
  EXPECT_EQ(entry->user_name, "firebase_refresh_token");
  EXPECT_EQ(fake::credential_count(), 0u);
}

TEST_F(CredentialTest, UserNamesAreLimitedTo513Utf16Units) {
  struct Case {
    std::string user_name;
    bool accepted;
  };
  const Case cases[] = {
      {repeat("a", 513), true},
      {repeat("a", 514), false},
      {repeat("\xC3\xA9", 513), true},          // é: two bytes, one unit
      {repeat("\xF0\x9F\x94\x91", 256), true},   // U+1F511: four bytes, two units -> 512
      {repeat("\xF0\x9F\x94\x91", 257), false},  // 514 units
      {"bad\xFFname", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user_name.size());
    EXPECT_EQ(kavel::credential_entry(c.user_name).has_value(), c.accepted);
  }
}

TEST_F(CredentialTest, SecretsAreLimitedTo2560BytesAsUtf16AndARefusalKeepsTheOldSecret) {
  auto entry = kavel::credential_entry("kavel_mcp_bearer_token").value();
  struct Case {
    std::string secret;
    bool accepted;
  };
  const Case cases[] = {
      {repeat("k", 1280), true},
      {repeat("k", 1281), false},
      {repeat("\xC3\xA9", 1280), true},          // 2560 UTF-8 bytes, 1280 units
      {repeat("\xF0\x9F\x94\x91", 640), true},   // 1280 units
      {repeat("\xF0\x9F\x94\x91", 641), false},  // 1282 units
      {"\xC0\xAF", false},                       // overlong: not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secret.size());
    fake::put_credential("Kavel", "kavel_mcp_bearer_token", "previous");
    auto stored = kavel::store_secret(entry, c.secret);
    EXPECT_EQ(stored.has_value(), c.accepted);
    EXPECT_EQ(fake::stored_credential("Kavel", "kavel_mcp_bearer_token"), c.accepted ? c.secret : "previous");
    if (!stored) {
      EXPECT_EQ(stored.error().kind, kavel::CredentialErrorKind::Failed);
    }
  }
}

TEST_F(CredentialTest, StoreReadReplaceAndDeleteWithDistinctNotFound) {
  auto entry = kavel::credential_entry("kavel_groq_api_key").value();
  auto missing = kavel::read_secret(entry);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, kavel::CredentialErrorKind::NotFound);

  ASSERT_TRUE(kavel::store_secret(entry, "gsk_first"));
  ASSERT_TRUE(kavel::store_secret(entry, "gsk_second"));
  EXPECT_EQ(kavel::read_secret(entry).value(), "gsk_second");
  EXPECT_EQ(fake::stored_credential("Kavel", "kavel_groq_api_key"), "gsk_second");

  ASSERT_TRUE(kavel::delete_credential(entry));
  EXPECT_EQ(kavel::read_secret(entry).error().kind, kavel::CredentialErrorKind::NotFound);
  EXPECT_EQ(kavel::delete_credential(entry).error().kind, kavel::CredentialErrorKind::NotFound);
}

TEST_F(CredentialTest, StoreFailuresReachTheCallerWithTheirText) {
  auto entry = kavel::credential_entry("firebase_refresh_token").value();
  fake::put_credential("Kavel", "firebase_refresh_token", "token");
  fake::fail_next_credential_operation("The keyring is locked");
  auto failed = kavel::read_secret(entry);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, kavel::CredentialErrorKind::Failed);
  EXPECT_EQ(failed.error().message, "The keyring is locked");
  EXPECT_EQ(kavel::read_secret(entry).value(), "token");
}

TEST_F(CredentialTest, ASecretThatIsNotUtf8IsNotHandedOutAsText) {
  fake::put_credential("Kavel", "firebase_refresh_token", "tok\xFF");
  auto read = kavel::read_secret(kavel::credential_entry("firebase_refresh_token").value());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, kavel::CredentialErrorKind::Failed);
}

TEST_F(CredentialTest, ProviderIdsInAnyCaseOpenTheSameApiKeyEntry) {
  EXPECT_EQ(kavel::cloud_api_key_user_name("groq"), "kavel_groq_api_key");
  EXPECT_EQ(kavel::cloud_api_key_user_name("OpenAI"), "kavel_openai_api_key");
  EXPECT_EQ(kavel::cloud_api_key_user_name("\xC3\x89QUIPE"), "kavel_\xC3\xA9quipe_api_key");  // ÉQUIPE

  auto upper = kavel::credential_entry(kavel::cloud_api_key_user_name("Groq")).value();
  auto lower = kavel::credential_entry(kavel::cloud_api_key_user_name("groq")).value();
  ASSERT_TRUE(kavel::store_secret(upper, "gsk_key"));
  EXPECT_EQ(kavel::read_secret(lower).value(), "gsk_key");
  EXPECT_EQ(fake::credential_count(), 1u);
}

}  // namespace
