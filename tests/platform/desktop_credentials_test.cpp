// The Secret Service round trip; needs a D-Bus session with an unlocked keyring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/credentials.h"
#include "support/process.h"

namespace {

using kavel::platform::CredentialErrorKind;

using kavel::test::command_output;

class SecretServiceTest : public ::testing::Test {
 protected:
  void TearDown() override { (void)kavel::platform::delete_credential("Kavel", user_); }
  const std::string user_ = "kavel_test_" + std::to_string(::getpid());
};

TEST_F(SecretServiceTest, StoreReadReplaceDeleteRoundTrip) {
  namespace p = kavel::platform;
  EXPECT_EQ(p::read_credential("Kavel", user_).error().kind, CredentialErrorKind::NotFound);

  const std::string secret = std::string("r\xC3\xA9" "fresh\0token", 13);
  ASSERT_TRUE(p::store_credential("Kavel", user_, secret)) << p::store_credential("Kavel", user_, secret).error().message;
  EXPECT_EQ(p::read_credential("Kavel", user_).value(), secret);

  ASSERT_TRUE(p::store_credential("Kavel", user_, "second"));
  EXPECT_EQ(p::read_credential("Kavel", user_).value(), "second");
  EXPECT_EQ(p::read_credential("Other", user_).error().kind, CredentialErrorKind::NotFound);

  ASSERT_TRUE(p::delete_credential("Kavel", user_));
  EXPECT_EQ(p::read_credential("Kavel", user_).error().kind, CredentialErrorKind::NotFound);
  EXPECT_EQ(p::delete_credential("Kavel", user_).error().kind, CredentialErrorKind::NotFound);
}

TEST_F(SecretServiceTest, TheItemCarriesServiceUserNameAndLabel) {
  ASSERT_TRUE(kavel::platform::store_credential("Kavel", user_, "value"));
  const std::string listing = command_output("secret-tool search --all service Kavel username " + user_ + " 2>&1");
  EXPECT_NE(listing.find("label = " + user_ + ".Kavel"), std::string::npos) << listing;
  EXPECT_NE(listing.find("secret = value"), std::string::npos) << listing;
}

}  // namespace
