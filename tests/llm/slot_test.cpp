// The model slot without a real model: path candidates, status, unload and the idle watcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "core/clock.h"
#include "core/log.h"
#include "llm/internal/commands.h"
#include "llm/internal/status.h"
#include "llm/internal/unload.h"
#include "llm/llm.h"
#include "platform/fake/control.h"
#include "transcribe/internal/idle.h"
#include "support/command_rows.h"

namespace {

const auto cmd_get_llm_status = kavel::test::command_row(kavel::llm_commands(), "get_llm_status").run;

}  // namespace

namespace {

using namespace kavel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace fake = platform::fake;

constexpr std::string_view kModel = "qwen2.5-1.5b-instruct-q4_k_m.gguf";

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "model";
}

CommandResult call(CommandResult (*command)(const IpcArgs&), std::string_view name, nlohmann::json args) {
  const IpcPayload payload{std::move(args)};
  return command(IpcArgs{name, payload});
}

class LlmSlot : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    root_ = fs::path(::testing::TempDir()) / ("kavel-llm-slot-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fake::set_appdata_dir(root_ / "appdata");
    fake::set_resource_dir(root_ / "install");
    fake::set_current_dir(root_ / "cwd");
    MODEL_IDLE_TIMEOUT_SECS = 120;
  }
  void TearDown() override {
    **LLM_MODEL.lock() = nullptr;
    **LLM_LAST_USED.lock() = std::nullopt;
    MODEL_IDLE_TIMEOUT_SECS = 120;
    fs::remove_all(root_);
    fake::reset_all();
  }

  fs::path user_models() const { return root_ / "appdata" / "Kavel" / "models"; }

  // A model as a pass leaves it: in the slot, used now.
  static LlmModelHandle use_model() {
    auto slot = *LLM_MODEL.lock();
    if (!*slot) *slot = std::make_shared<LlmModel>(nullptr);
    **LLM_LAST_USED.lock() = mono_now();
    return *slot;
  }
  static bool loaded() { return **LLM_MODEL.lock() != nullptr; }
  static nlohmann::ordered_json status(nlohmann::json args = nullptr) {
    auto reply = call(cmd_get_llm_status, "get_llm_status", std::move(args));
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(nullptr);
  }

  fs::path root_;
};

TEST_F(LlmSlot, PathCandidatesInSearchOrder) {
  const fs::path places[] = {user_models() / kModel, root_ / "install" / "resources" / "models" / kModel,
                             root_ / "install" / "models" / kModel,
                             root_ / "cwd" / "native" / "resources" / "models" / kModel,
                             root_ / "cwd" / "resources" / "models" / kModel};
  EXPECT_EQ(resolve_llm_model_path(kModel), places[0]) << "none exists: the models-folder path";
  for (const auto& place : places) touch(place);
  for (const auto& place : places) {
    EXPECT_EQ(resolve_llm_model_path(kModel), place);
    fs::remove(place);
  }
  // The speech models' extra place, the configuration folder, is not searched.
  fake::set_app_config_dir(root_ / "config");
  touch(root_ / "config" / "models" / kModel);
  EXPECT_EQ(resolve_llm_model_path(kModel), places[0]);
}

TEST_F(LlmSlot, NamesThatCannotBeFileNamesResolveAsTheDefaultAndAreNeverFound) {
  touch(user_models() / kModel);
  touch(root_ / "appdata" / "Kavel" / "secret.gguf");
  for (std::string_view name : {"../secret.gguf", "/etc/passwd", "", "..", "sub\\x.gguf"}) {
    EXPECT_EQ(resolve_llm_model_path(name), user_models() / kModel) << name;
    EXPECT_EQ(status({{"modelName", name}})["model_found"], false) << name;
  }
}

TEST_F(LlmSlot, StatusKeysInOrderAndTheDefaultNameRegardlessOfPreference) {
  touch(root_ / "install" / "models" / kModel);
  EXPECT_EQ(status().dump(),
            R"({"is_loaded":false,"model_filename":"qwen2.5-1.5b-instruct-q4_k_m.gguf","model_found":true,"idle_seconds":null})");
  EXPECT_EQ(status({{"modelName", "other.gguf"}}).dump(),
            R"({"is_loaded":false,"model_filename":"other.gguf","model_found":false,"idle_seconds":null})");
  auto bad = call(cmd_get_llm_status, "get_llm_status", {{"modelName", 7}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("invalid args `modelName` for command `get_llm_status`")) << bad.error();
}

TEST_F(LlmSlot, IdleSecondsAreNullAfterAnExplicitUnloadButKeepCountingAfterAnIdleOne) {
  VirtualClock clock;
  const auto in_use = use_model();
  clock.advance(3500ms);
  EXPECT_EQ(status()["idle_seconds"], 3);
  EXPECT_EQ(status()["is_loaded"], true);

  LogCapture logs;
  EXPECT_EQ(call(cmd_unload_llm, "unload_llm", nullptr), CommandReply(nullptr));
  EXPECT_FALSE(loaded());
  EXPECT_EQ(in_use.use_count(), 1) << "a pass in progress keeps its own reference";
  EXPECT_EQ(status()["idle_seconds"], nullptr);
  EXPECT_EQ(fake::empty_working_set_count(), 1u);
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0].message, "Unloading Qwen2.5 LLM from memory");

  use_model();
  clock.advance(119s);
  model_idle_watcher_tick();
  EXPECT_TRUE(loaded());
  clock.advance(1s);
  model_idle_watcher_tick();
  EXPECT_FALSE(loaded());
  EXPECT_TRUE(logs.contains_text("Unloading Qwen2.5 LLM due to inactivity timeout"));
  EXPECT_EQ(fake::empty_working_set_count(), 2u);
  clock.advance(10s);
  EXPECT_EQ(status()["idle_seconds"], 130);
  EXPECT_EQ(status()["is_loaded"], false);
}

TEST_F(LlmSlot, UnloadWithNothingLoadedDoesNothing) {
  LogCapture logs;
  EXPECT_EQ(call(cmd_unload_llm, "unload_llm", nullptr), CommandReply(nullptr));
  EXPECT_TRUE(logs.records().empty());
  EXPECT_EQ(fake::empty_working_set_count(), 0u);
}

TEST_F(LlmSlot, PoisonedLocksAreSkippedOrReported) {
  const auto poison = [](auto& mutex) {
    try {
      auto guard = mutex.lock();
      throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
  };
  use_model();
  MODEL_IDLE_TIMEOUT_SECS = 0;
  poison(LLM_LAST_USED);
  model_idle_watcher_tick();
  EXPECT_TRUE(loaded());
  EXPECT_EQ(status()["idle_seconds"], nullptr);
  LLM_LAST_USED.clear_poison();

  poison(LLM_MODEL);
  unload_llm_model();
  EXPECT_EQ(status()["is_loaded"], false);
  const auto load = load_llm_model(user_models() / kModel);
  ASSERT_FALSE(load);
  EXPECT_EQ(load.error(), "Failed to lock LLM_MODEL: poisoned lock: another task failed inside");
  LLM_MODEL.clear_poison();
  EXPECT_TRUE(loaded());
}

TEST_F(LlmSlot, AMissingFileIsReportedWithItsPath) {
  const auto path = user_models() / kModel;
  const auto load = load_llm_model(path);
  ASSERT_FALSE(load);
  EXPECT_EQ(load.error(), "Qwen2.5 GGUF model not found at '" + path.string() +
                              "'. Please download it via the Models page.");
  EXPECT_FALSE(loaded());
  EXPECT_EQ(**LLM_LAST_USED.lock(), std::nullopt);
}

}  // namespace
