// From the models page to a transcript: a generated Whisper model is served by the fake hub as
// a catalogue entry, downloaded through the command, made active, and an audio file of speech
// is transcribed with it.
#include <gtest/gtest.h>

#include "file_transcribe/file_transcribe.h"
#include "file_transcribe/internal/jobs.h"
#include "media_fixtures.h"
#include "models/internal/commands.h"
#include "settings/settings.h"
#include "support/env_guard.h"
#include "support/fake_model_hub.h"
#include "testmodels/whisper_model.h"
#include "transcribe/internal/whisper_engine.h"
#include "../models/models_fixture.h"
#include "models/models.h"
#include "support/command_rows.h"
#include "model_paths/model_paths.h"

namespace {

const auto cmd_queue_audio_files = kavel::test::command_row(kavel::file_transcribe_commands(), "queue_audio_files").run;
const auto cmd_start_model_download = kavel::test::command_row(kavel::models_commands(), "start_model_download").run;

}  // namespace

namespace {

using namespace kavel;

CommandResult call(CommandResult (*command)(const IpcArgs&), nlohmann::json args = nullptr) {
  const IpcPayload payload{std::move(args)};
  return command(IpcArgs{"cmd", payload});
}

class EndToEnd : public kavel::test_support::ModelsTest {};

TEST_F(EndToEnd, DownloadedModelTranscribesAQueuedFile) {
  set_whisper_thread_override(1);  // ggml's waiting threads spin: no more threads than cores
  const auto generated = root_ / "generated.bin";
  // Wide enough for a file of the size the catalogue entry can have (the vocabulary's embedding
  // alone is about 40 MB), one layer deep so that it still transcribes quickly.
  testmodels::WhisperModelShape shape = testmodels::micro_whisper_shape();
  shape.n_audio_state = shape.n_text_state = 384;
  shape.n_audio_head = shape.n_text_head = 6;
  shape.quick_end_of_text = true;
  ASSERT_TRUE(testmodels::write_random_whisper_model(generated, shape));
  const auto catalog = builtin_model_catalog();
  const ModelInfo& entry = catalog[1];  // no digest listed
  ASSERT_TRUE(entry.sha256.empty());
  hub_.serve(entry.url.substr(hub_.base_url().size()), test_support::read_file(generated));

  ASSERT_EQ(call(cmd_start_model_download, {{"modelId", entry.id}}), CommandReply(nullptr));
  ASSERT_TRUE(test_support::eventually([&] { return download_ended(entry.id); }));
  ASSERT_EQ(statuses().back(), "ready");
  SettingsState& state = register_settings_state(default_settings());
  (void)change_settings(state, [&](AppSettings& s) { s.model_name = entry.filename; });
  ASSERT_EQ(resolve_model_path(entry.filename), folder_ / entry.filename);

  test_support::MediaFolder media;
  const std::string speech = media.speech();
  ASSERT_FALSE(speech.empty());
  const auto queued = call(cmd_queue_audio_files, {{"filePaths", {speech}}});
  ASSERT_EQ(queued->size(), 1u);
  const std::string id = (*queued)[0]["file_id"];
  // Jobs of other tests may share the process-wide list: find this one by its id.
  const auto find_job = [&] {
    const auto jobs = call(cmd_get_audio_file_jobs);
    for (const auto& job : *jobs) {
      if (job["file_id"] == id) return job;
    }
    return CommandReply(nullptr);
  };
  ASSERT_TRUE(test_support::eventually([&] {
    const auto status = find_job()["status"];
    return status == "completed" || status == "failed";
  }, std::chrono::seconds(240)));
  const auto job = find_job();
  EXPECT_EQ(job["status"], "completed") << job.dump();
  EXPECT_EQ(job["progress_percent"], 100.0);
  EXPECT_TRUE(job["transcript"].is_string());
  set_whisper_thread_override(std::nullopt);
}

}  // namespace
