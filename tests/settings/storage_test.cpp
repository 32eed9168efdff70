#include "settings/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/control.h"

namespace fs = std::filesystem;
namespace fake = kavel::platform::fake;

namespace {

constexpr std::string_view kModel = "ggml-base.en-q5_1.bin";

// A scratch tree standing in for the user's and the installation's folders.
class ModelPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    root_ = fs::path(::testing::TempDir()) / ("kavel-storage-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fake::set_appdata_dir(appdata());
    fake::set_app_config_dir(config());
    fake::set_resource_dir(resource());
    fake::set_current_dir(cwd());
  }
  void TearDown() override {
    fs::remove_all(root_);
    fake::reset_all();
  }

  fs::path appdata() const { return root_ / "appdata"; }
  fs::path config() const { return root_ / "config" / "com.kavel.app"; }
  fs::path resource() const { return root_ / "install"; }
  fs::path cwd() const { return root_ / "cwd"; }
  fs::path user_models() const { return appdata() / "Kavel" / "models"; }

  // The six places searched, in search order.
  std::vector<fs::path> candidates(std::string_view name) const {
    return {user_models() / name,
            resource() / "resources" / "models" / name,
            resource() / "models" / name,
            cwd() / "native" / "resources" / "models" / name,
            cwd() / "resources" / "models" / name,
            config() / "models" / name};
  }

  static void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "model";
  }

  fs::path root_;
};

TEST_F(ModelPathTest, CloudIdsComeBackUnchangedWithoutAnyFolderQuery) {
  for (std::string_view id : {"cloud:openai:whisper-1", "cloud:groq:whisper-large-v3-turbo", "cloud:"}) {
    EXPECT_EQ(kavel::resolve_model_path(id), fs::path(id));
  }
  EXPECT_EQ(fake::folder_query_count(), 0u);
  EXPECT_FALSE(fs::exists(user_models()));
}

TEST_F(ModelPathTest, EachCandidateWinsOverEveryLaterOne) {
  const auto places = candidates(kModel);
  for (std::size_t first = 0; first < places.size(); ++first) {
    SCOPED_TRACE(places[first]);
    for (std::size_t i = first; i < places.size(); ++i) touch(places[i]);
    EXPECT_EQ(kavel::resolve_model_path(kModel), places[first]);
    fs::remove(places[first]);
  }
}

TEST_F(ModelPathTest, NamesThatOnlyResembleCloudIdsAreLookedUpAsFiles) {
  for (std::string_view name : {"cloud", "Cloud:groq", "CLOUD:openai"}) {
    SCOPED_TRACE(name);
    const fs::path installed = cwd() / "resources" / "models" / name;
    touch(installed);
    EXPECT_EQ(kavel::resolve_model_path(name), installed);
  }
}

TEST_F(ModelPathTest, WithoutAnyCopyTheModelsFolderPathIsReturnedAndTheFolderMade) {
  EXPECT_EQ(kavel::resolve_model_path(kModel), user_models() / kModel);
  EXPECT_TRUE(fs::is_directory(user_models()));
}

TEST_F(ModelPathTest, AFolderNamedLikeTheModelCountsAsTheModel) {
  fs::create_directories(user_models() / kModel);
  touch(resource() / "models" / kModel);
  EXPECT_EQ(kavel::resolve_model_path(kModel), user_models() / kModel);
}

TEST_F(ModelPathTest, UnresolvableFoldersOnlySkipTheirCandidates) {
  fake::set_resource_dir(std::unexpected("no executable"));
  fake::set_app_config_dir(std::unexpected("no home"));
  touch(cwd() / "resources" / "models" / kModel);
  EXPECT_EQ(kavel::resolve_model_path(kModel), cwd() / "resources" / "models" / kModel);

  fake::set_current_dir(std::unexpected("deleted"));
  EXPECT_EQ(kavel::resolve_model_path(kModel), user_models() / kModel);
}

TEST_F(ModelPathTest, ModelsFolderFallsBackFromAppdataToConfigToRelativeResources) {
  EXPECT_EQ(kavel::models_dir(), user_models());

  fake::set_appdata_dir(std::nullopt);
  EXPECT_EQ(kavel::models_dir(), config() / "models");
  EXPECT_TRUE(fs::is_directory(config() / "models"));
  EXPECT_EQ(kavel::resolve_model_path(kModel), config() / "models" / kModel);

  fake::set_app_config_dir(std::unexpected("no home"));
  EXPECT_EQ(kavel::models_dir(), fs::path("resources") / "models");
}

TEST_F(ModelPathTest, AModelsFolderThatCannotBeCreatedIsStillReturned) {
  touch(appdata() / "Kavel");  // a file where the folder should go
  EXPECT_EQ(kavel::models_dir(), user_models());
  EXPECT_EQ(kavel::resolve_model_path(kModel), user_models() / kModel);
}

TEST(ModelName, OnlyBareFileNamesAndCloudIdsAreValid) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"ggml-base.en-q5_1.bin", true},
      {"model..bin", true},
      {".hidden", true},
      {"...", true},
      {"Cloud:groq", true},  // a file name like any other
      {"cloud:groq:whisper-large-v3-turbo", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../secret", false},
      {"models/ggml.bin", false},
      {"/etc/passwd", false},
      {"..\\secret", false},
      {"C:\\models\\x.bin", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kavel::is_valid_model_name(c.name), c.valid) << '"' << c.name << '"';
  }
}

TEST_F(ModelPathTest, InvalidNamesResolveAsTheDefaultModelAndNeverEscapeTheFolders) {
  touch(root_ / "secret");
  touch(resource() / "models" / kModel);
  for (std::string_view name : {"", "..", "../../../secret", "/etc/passwd", "x\\..\\..\\secret"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kavel::resolve_model_path(name), resource() / "models" / kModel);
  }
}

// ---- Credential entries ----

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
