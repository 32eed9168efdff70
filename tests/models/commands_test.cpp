// The model commands as the dispatcher calls them, with downloads served by the fake hub.
#include <gtest/gtest.h>

#include "models/commands.h"
#include "models_fixture.h"
#include "settings/state.h"

namespace {

using namespace kavel;
using kavel::test_support::eventually;
using kavel::test_support::HubMode;
using kavel::test_support::read_file;
using kavel::test_support::write_file;

CommandResult call(CommandResult (*command)(const IpcArgs&), std::string_view name, nlohmann::json args = nullptr) {
  const IpcPayload payload{std::move(args)};
  return command(IpcArgs{name, payload});
}

CommandResult with_id(CommandResult (*command)(const IpcArgs&), std::string_view id) {
  return call(command, "cmd", {{"modelId", id}});
}

std::string error_of(const CommandResult& result) { return result ? std::string("<success>") : result.error(); }

class ModelCommandsTest : public kavel::test_support::ModelsTest {
 protected:
  // Serves the file of catalogue entry `id` under its hub path.
  void serve(std::string_view id, std::string body) {
    const auto catalog = builtin_model_catalog();
    const auto url = find_model(catalog, id)->url;
    hub_.serve(url.substr(hub_.base_url().size()), std::move(body));
  }

  nlohmann::ordered_json listed(std::string_view id) {
    const auto list = call(cmd_list_available_models, "list_available_models");
    for (const auto& model : *list) {
      if (model["id"] == id) return model;
    }
    return nullptr;
  }

  bool wait_for_worker(const std::string& id) {
    return eventually([&] { return !registered(id); });
  }
};

TEST_F(ModelCommandsTest, ListFillsInstallAndDownloadState) {
  write_file(folder_ / "ggml-small.en.bin", "12345");
  write_file(folder_ / "ggml-small.en.bin.part", "12");  // a leftover beside the installed file
  write_file(folder_ / "ggml-base.bin.part", std::string(14'795'146, 'x'));
  const auto list = call(cmd_list_available_models, "list_available_models");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 18u);

  const auto installed = listed("small.en");
  EXPECT_EQ(installed["is_downloaded"], true);
  EXPECT_EQ(installed["downloaded_bytes"], 5);
  EXPECT_EQ(installed["download_progress"], 100.0);

  const auto paused = listed("base");
  EXPECT_EQ(paused["is_downloaded"], false);
  EXPECT_EQ(paused["is_paused"], true);
  EXPECT_EQ(paused["is_downloading"], false);
  EXPECT_EQ(paused["downloaded_bytes"], 14'795'146);
  EXPECT_NEAR(paused["download_progress"].get<double>(), 10.0, 0.001);

  // The bundled entry does not ship with this build: without its file it is not installed.
  const auto bundled = listed("base.en");
  EXPECT_EQ(bundled["is_bundled"], true);
  EXPECT_EQ(bundled["is_active"], true);  // no settings yet: the default model is active
  EXPECT_EQ(bundled["is_downloaded"], false);
  EXPECT_EQ(bundled["downloaded_bytes"], 0);
  write_file(folder_ / "ggml-base.en-q5_1.bin", "model");
  EXPECT_EQ(listed("base.en")["is_downloaded"], true);
}

TEST_F(ModelCommandsTest, ActiveEntryFollowsTheSetting) {
  SettingsState& state = register_settings_state(default_settings());
  (void)change_settings(state, [](AppSettings& s) { s.model_name = "ggml-base.bin"; });
  EXPECT_EQ(listed("base")["is_active"], true);
  EXPECT_EQ(listed("base.en")["is_active"], false);
  (void)change_settings(state, [](AppSettings& s) { s.model_name = "cloud:groq:whisper-large-v3"; });
  const auto list = call(cmd_list_available_models, "list_available_models");
  for (const auto& model : *list) EXPECT_EQ(model["is_active"], false) << model["id"];
}

TEST_F(ModelCommandsTest, StartDownloadsIntoTheModelsFolderAndUnregisters) {
  serve("base.en-q8_0", "weights");
  ASSERT_EQ(with_id(cmd_start_model_download, "base.en-q8_0"), CommandReply(nullptr));
  ASSERT_TRUE(wait_for_worker("base.en-q8_0"));
  EXPECT_EQ(read_file(folder_ / "ggml-base.en-q8_0.bin"), "weights");
  EXPECT_EQ(statuses().back(), "ready");
  EXPECT_EQ(listed("base.en-q8_0")["is_downloaded"], true);
  // Installed now: a second start asks nothing of the hub.
  EXPECT_EQ(with_id(cmd_start_model_download, "base.en-q8_0"), CommandReply(nullptr));
  EXPECT_EQ(hub_.requests().size(), 1u);
  EXPECT_EQ(error_of(with_id(cmd_pause_model_download, "base.en-q8_0")),
            "No active download found for model 'base.en-q8_0'");
}

TEST_F(ModelCommandsTest, TheBundledModelDownloadsOnlyWhenItIsMissing) {
  serve("base.en", "bundled weights");
  // Its digest is that of the real file, so these bytes fail the check and are deleted.
  ASSERT_EQ(with_id(cmd_start_model_download, "base.en"), CommandReply(nullptr));
  ASSERT_TRUE(wait_for_worker("base.en"));
  EXPECT_TRUE(progress_events().back()["error_message"].get<std::string>().starts_with("SHA-256 checksum mismatch"));
  write_file(folder_ / "ggml-base.en-q5_1.bin", "model");
  EXPECT_EQ(error_of(with_id(cmd_start_model_download, "base.en")),
            "Bundled model is already installed and does not require downloading");
  EXPECT_EQ(error_of(with_id(cmd_delete_model, "base.en")), "Cannot delete bundled system model");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ggml-base.en-q5_1.bin"));
}

TEST_F(ModelCommandsTest, ASecondStartOfARunningDownloadStartsNoSecondWorker) {
  serve("small", kavel::test_support::patterned_bytes(100'000));
  hub_.set_mode(HubMode::Stall, 10'000);
  ASSERT_EQ(with_id(cmd_start_model_download, "small"), CommandReply(nullptr));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder_ / "ggml-small.bin.part"); }));
  EXPECT_EQ(with_id(cmd_start_model_download, "small"), CommandReply(nullptr));
  EXPECT_EQ(listed("small")["is_downloading"], true);
  ASSERT_EQ(with_id(cmd_pause_model_download, "small"), CommandReply(nullptr));
  hub_.release();
  ASSERT_TRUE(wait_for_worker("small"));
  EXPECT_EQ(hub_.requests().size(), 1u);
  EXPECT_EQ(statuses().back(), "paused");
  EXPECT_EQ(listed("small")["is_paused"], true);
}

TEST_F(ModelCommandsTest, CancelDeletesThePartialFile) {
  serve("base", kavel::test_support::patterned_bytes(100'000));
  hub_.set_mode(HubMode::Stall, 10'000);
  ASSERT_EQ(with_id(cmd_start_model_download, "base"), CommandReply(nullptr));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder_ / "ggml-base.bin.part"); }));
  ASSERT_EQ(with_id(cmd_cancel_model_download, "base"), CommandReply(nullptr));
  hub_.release();
  ASSERT_TRUE(wait_for_worker("base"));
  EXPECT_EQ(statuses().back(), "not_downloaded");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ggml-base.bin.part"));
  EXPECT_EQ(error_of(with_id(cmd_cancel_model_download, "base")), "No active download found for model 'base'");
}

TEST_F(ModelCommandsTest, DeleteDuringADownloadStopsItsWorkerFirst) {
  serve("base.en-q8_0", kavel::test_support::patterned_bytes(100'000));
  hub_.set_mode(HubMode::Stall, 10'000);
  ASSERT_EQ(with_id(cmd_start_model_download, "base.en-q8_0"), CommandReply(nullptr));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder_ / "ggml-base.en-q8_0.bin.part"); }));
  ASSERT_EQ(with_id(cmd_delete_model, "base.en-q8_0"), CommandReply(nullptr));
  hub_.release();
  ASSERT_TRUE(wait_for_worker("base.en-q8_0"));
  EXPECT_EQ(statuses().back(), "not_downloaded");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ggml-base.en-q8_0.bin"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ggml-base.en-q8_0.bin.part"));
}

TEST_F(ModelCommandsTest, DeletingTheActiveModelRevertsTheSetting) {
  SettingsState& state = register_settings_state(default_settings());
  (void)change_settings(state, [](AppSettings& s) { s.model_name = "ggml-small.bin"; });
  write_file(folder_ / "ggml-small.bin", "x");
  write_file(folder_ / "ggml-base.bin", "x");
  ASSERT_EQ(with_id(cmd_delete_model, "base"), CommandReply(nullptr));
  EXPECT_EQ(settings_snapshot_or_none(&state)->model_name, "ggml-small.bin");
  ASSERT_EQ(with_id(cmd_delete_model, "small"), CommandReply(nullptr));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ggml-small.bin"));
  EXPECT_EQ(settings_snapshot_or_none(&state)->model_name, "ggml-base.en-q5_1.bin");
  // Nothing installed is no error.
  EXPECT_EQ(with_id(cmd_delete_model, "small"), CommandReply(nullptr));
}

TEST_F(ModelCommandsTest, UnknownIdsAreQuotedAsReceived) {
  for (auto command : {cmd_start_model_download, cmd_delete_model}) {
    EXPECT_EQ(error_of(with_id(command, "Base.en ")), "Unknown model ID: 'Base.en '");
  }
  EXPECT_EQ(error_of(with_id(cmd_pause_model_download, "nope")), "No active download found for model 'nope'");
}

}  // namespace
