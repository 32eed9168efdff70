// The model commands as the dispatcher calls them, with downloads served by the fake hub.
#include <gtest/gtest.h>

#include "models/internal/commands.h"
#include "models_fixture.h"
#include "settings/settings.h"
#include "models/models.h"
#include "support/command_rows.h"

namespace {

const auto cmd_cancel_model_download = kavel::test::command_row(kavel::models_commands(), "cancel_model_download").run;
const auto cmd_delete_model = kavel::test::command_row(kavel::models_commands(), "delete_model").run;
const auto cmd_pause_model_download = kavel::test::command_row(kavel::models_commands(), "pause_model_download").run;
const auto cmd_start_model_download = kavel::test::command_row(kavel::models_commands(), "start_model_download").run;

}  // namespace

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

  // Serves a file of the size the catalogue gives for entry `id`.
  void serve_model(std::string_view id) {
    const auto catalog = builtin_model_catalog();
    serve(id, std::string(find_model(catalog, id)->size_bytes, 'm'));
  }

  nlohmann::ordered_json listed(std::string_view id) {
    const auto list = call(cmd_list_available_models, "list_available_models");
    for (const auto& model : *list) {
      if (model["id"] == id) return model;
    }
    return nullptr;
  }

  bool wait_for_worker(const std::string& id) {
    return eventually([&] { return download_ended(id); });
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
  serve_model("base.en-q8_0");
  ASSERT_EQ(with_id(cmd_start_model_download, "base.en-q8_0"), CommandReply(nullptr));
  ASSERT_TRUE(wait_for_worker("base.en-q8_0"));
  EXPECT_EQ(std::filesystem::file_size(folder_ / "ggml-base.en-q8_0.bin"), 80'523'000u);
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
  // These bytes are not the model's file, so the download fails; but it ran.
  ASSERT_EQ(with_id(cmd_start_model_download, "base.en"), CommandReply(nullptr));
  ASSERT_TRUE(wait_for_worker("base.en"));
  EXPECT_EQ(hub_.requests().size(), 1u);
  EXPECT_EQ(statuses().back(), "error");
  write_file(folder_ / "ggml-base.en-q5_1.bin", "model");
  EXPECT_EQ(error_of(with_id(cmd_start_model_download, "base.en")),
            "Bundled model is already installed and does not require downloading");
  EXPECT_EQ(error_of(with_id(cmd_delete_model, "base.en")), "Cannot delete bundled system model");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ggml-base.en-q5_1.bin"));
}

TEST_F(ModelCommandsTest, ASecondStartOfARunningDownloadStartsNoSecondWorker) {
  serve_model("base.en-q8_0");
  hub_.set_mode(HubMode::Stall, 10'000);
  ASSERT_EQ(with_id(cmd_start_model_download, "base.en-q8_0"), CommandReply(nullptr));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder_ / "ggml-base.en-q8_0.bin.part"); }));
  EXPECT_EQ(with_id(cmd_start_model_download, "base.en-q8_0"), CommandReply(nullptr));
  EXPECT_EQ(listed("base.en-q8_0")["is_downloading"], true);
  ASSERT_EQ(with_id(cmd_pause_model_download, "base.en-q8_0"), CommandReply(nullptr));
  hub_.release();
  ASSERT_TRUE(wait_for_worker("base.en-q8_0"));
  EXPECT_EQ(hub_.requests().size(), 1u);
  EXPECT_EQ(statuses().back(), "paused");
  EXPECT_EQ(listed("base.en-q8_0")["is_paused"], true);
}

// Starts taken from inside the final event of the download before, the earliest moment the
// front end can ask for one, each must start a new download.
TEST_F(ModelCommandsTest, AStartRightAfterADownloadEndedIsNeverLost) {
  constexpr int kRestarts = 20;
  hub_.set_mode(HubMode::Status, 0, 503);  // every attempt ends at once, with an error
  struct Shared {
    std::atomic<int> restarts{0};
    std::atomic<int> refused{0};
  };
  auto shared = std::make_shared<Shared>();
  platform::fake::set_event_listener([shared](const platform::fake::EmittedEvent& event) {
    if (event.name != kModelDownloadProgressEvent || nlohmann::json::parse(event.payload_json)["status"] != "error") return;
    if (shared->restarts.fetch_add(1) >= kRestarts) return;
    if (with_id(cmd_start_model_download, "small") != CommandReply(nullptr)) shared->refused.fetch_add(1);
  });
  ASSERT_EQ(with_id(cmd_start_model_download, "small"), CommandReply(nullptr));
  EXPECT_TRUE(eventually([&] { return hub_.requests().size() == kRestarts + 1 && !registered("small"); }))
      << hub_.requests().size() << " requests";
  platform::fake::set_event_listener({});
  EXPECT_EQ(shared->refused.load(), 0);
}

// Commands given while the worker is stalled in a read, so that it can only act on them later.
struct StopThenStartCase {
  std::string name;
  std::vector<std::string> commands;   // "pause", "cancel", "start"
  bool start_from_final_event;         // one more start, from inside the worker's final event
  std::size_t hub_requests;
  std::vector<std::string> endings;    // the statuses that end a worker, in order
};

TEST_F(ModelCommandsTest, AStartAfterAPauseOrCancelRunsOnceTheStoppingWorkerHasEnded) {
  const StopThenStartCase cases[] = {
      {"cancel, then start from its final event", {"cancel"}, true, 2, {"not_downloaded", "ready"}},
      {"cancel and start at once", {"cancel", "start"}, false, 2, {"not_downloaded", "ready"}},
      {"pause and start at once: resumes", {"pause", "start"}, false, 2, {"paused", "ready"}},
      {"a cancel after the start wins", {"pause", "start", "cancel"}, false, 1, {"not_downloaded"}},
  };
  const std::string id = "base.en-q8_0";
  const auto part = folder_ / "ggml-base.en-q8_0.bin.part";
  serve_model(id);
  const auto endings = [this] {
    std::vector<std::string> out;
    for (const auto& status : statuses()) {
      if (status != "downloading" && status != "verifying") out.push_back(status);
    }
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::reset_shell();
    std::filesystem::remove(folder_ / "ggml-base.en-q8_0.bin");
    const std::size_t requests_before = hub_.requests().size();
    hub_.set_mode(HubMode::Stall, 10'000);
    auto pending = std::make_shared<std::atomic<bool>>(c.start_from_final_event);
    platform::fake::set_event_listener([pending, id](const platform::fake::EmittedEvent& event) {
      if (event.name != kModelDownloadProgressEvent) return;
      const auto status = nlohmann::json::parse(event.payload_json)["status"];
      if (status == "downloading" || status == "verifying" || !pending->exchange(false)) return;
      EXPECT_EQ(with_id(cmd_start_model_download, id), CommandReply(nullptr));
    });
    ASSERT_EQ(with_id(cmd_start_model_download, id), CommandReply(nullptr));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(part) && std::filesystem::file_size(part) == 10'000; }));
    for (const auto& command : c.commands) {
      const auto run = command == "pause"    ? cmd_pause_model_download
                       : command == "cancel" ? cmd_cancel_model_download
                                             : cmd_start_model_download;
      EXPECT_EQ(with_id(run, id), CommandReply(nullptr)) << command;
    }
    hub_.release();
    EXPECT_TRUE(eventually([&] { return endings().size() >= c.endings.size() && !registered(id); }));
    platform::fake::set_event_listener({});
    EXPECT_EQ(endings(), c.endings);
    EXPECT_EQ(hub_.requests().size() - requests_before, c.hub_requests);
  }
}

TEST_F(ModelCommandsTest, CancelDeletesThePartialFile) {
  serve_model("base.en-q8_0");
  hub_.set_mode(HubMode::Stall, 10'000);
  ASSERT_EQ(with_id(cmd_start_model_download, "base.en-q8_0"), CommandReply(nullptr));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder_ / "ggml-base.en-q8_0.bin.part"); }));
  ASSERT_EQ(with_id(cmd_cancel_model_download, "base.en-q8_0"), CommandReply(nullptr));
  hub_.release();
  ASSERT_TRUE(wait_for_worker("base.en-q8_0"));
  EXPECT_EQ(statuses().back(), "not_downloaded");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ggml-base.en-q8_0.bin.part"));
  EXPECT_EQ(error_of(with_id(cmd_cancel_model_download, "base.en-q8_0")),
            "No active download found for model 'base.en-q8_0'");
}

TEST_F(ModelCommandsTest, DeleteDuringADownloadStopsItsWorkerFirst) {
  serve_model("base.en-q8_0");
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
