// The model preferences among the speech-engine commands: the active model (its name check and
// the engine it implies) and GPU acceleration; both drop a loaded model.
#include <gtest/gtest.h>

#include "core/log.h"
#include "settings/settings_fixture.h"
#include "transcribe/internal/commands.h"
#include "transcribe/internal/whisper_engine.h"

namespace kavel {
namespace {

using nlohmann::json;
using test::find_record;

class ModelPreferences : public test::SettingsFixture {
 protected:
  void TearDown() override {
    **WHISPER_CONTEXT.lock() = nullptr;
    SettingsFixture::TearDown();
  }

  static void load_model() { **WHISPER_CONTEXT.lock() = std::make_shared<WhisperModel>(nullptr); }
  static bool loaded() { return **WHISPER_CONTEXT.lock() != nullptr; }
};

TEST_F(ModelPreferences, ActiveModelSetsTheEngineByTheNamesForm) {
  struct Case {
    const char* model;
    const char* engine;
  };
  const Case cases[] = {
      {"cloud:groq:whisper-large-v3-turbo", "cloud"},
      {"ggml-base.en-q5_1.bin", "whisper_cpp"},
      {"cloud:custom.onnx", "onnx"},  // the ending wins over the prefix
      {"ggml-small.BIN", "onnx"},     // no rule: the engine stays as it was
      {"model", "onnx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    LogCapture capture;
    load_model();
    auto reply = call_named(transcribe_commands(), "set_active_model", {{"modelName", c.model}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE(reply->is_null());
    EXPECT_EQ(current().model_name, c.model);
    EXPECT_EQ(current().inference_engine, c.engine);
    EXPECT_FALSE(loaded());
    auto record = find_record(capture, "Active speech model & engine updated");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->target, kSettingsLogTarget);
    EXPECT_EQ(record->field("model"), c.model);
    EXPECT_EQ(record->field("engine"), c.engine);
  }
  EXPECT_EQ(saved(), current());
}

TEST_F(ModelPreferences, ANameThatCouldLeaveTheModelsFolderIsRefused) {
  load_model();
  for (const char* name : {"../../secrets.bin", "/etc/passwd", "models\\x.bin", ""}) {
    SCOPED_TRACE(name);
    auto reply = call_named(transcribe_commands(), "set_active_model", {{"modelName", name}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(),
              std::string("Invalid model name '") + name + "': expected a model file name or a cloud engine id");
  }
  EXPECT_EQ(current(), default_settings());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_TRUE(loaded());
}

TEST_F(ModelPreferences, GpuAccelerationIsStoredLoggedAndDropsTheModel) {
  LogCapture capture;
  load_model();
  auto reply = call_named(transcribe_commands(), "update_gpu_acceleration", {{"enabled", true}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(current().gpu_acceleration);
  EXPECT_TRUE(saved()->gpu_acceleration);
  EXPECT_FALSE(loaded());
  auto record = find_record(capture, "Updated GPU acceleration preference");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->target, kSettingsLogTarget);
  EXPECT_EQ(record->field("gpu_acceleration"), "true");

  EXPECT_EQ(call_named(transcribe_commands(), "update_gpu_acceleration", {{"enabled", "yes"}}).error(),
            "invalid args `enabled` for command `update_gpu_acceleration`: invalid type: string \"yes\", expected a "
            "boolean");
}

TEST_F(ModelPreferences, APoisonedSettingsLockChangesNothing) {
  poison_settings_lock();
  load_model();
  for (const char* name : {"set_active_model", "update_gpu_acceleration"}) {
    SCOPED_TRACE(name);
    auto reply = call_named(transcribe_commands(), name, {{"modelName", "m.bin"}, {"enabled", true}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), kSettingsLockError);
  }
  EXPECT_TRUE(loaded());
}

}  // namespace
}  // namespace kavel
