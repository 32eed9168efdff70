#include "model_paths/model_paths.h"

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

}  // namespace
