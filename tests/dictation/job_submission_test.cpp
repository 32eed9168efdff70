// Job submission through the process-wide sender slot, which can be filled once per process:
// these cases run in order in their own program.
#include <gtest/gtest.h>

#include "platform/fake/control.h"
#include "dictation/internal/job.h"
#include "dictation/internal/worker.h"
#include "support/command_rows.h"
#include "model_paths/model_paths.h"

namespace {

using namespace kavel;

CommandResult trigger(nlohmann::json args) {
  const IpcPayload payload{std::move(args)};
  return test::command_row(dictation_commands(), "trigger_transcribe_audio").run(IpcArgs{"trigger_transcribe_audio", payload});
}

TEST(JobSubmission, BeforeTheChannelExistsNothingIsQueued) {
  EXPECT_EQ(submit_transcription_job({0.1f}, "model.bin"),
            std::unexpected(std::string("Transcription worker has not been initialized")));
  EXPECT_EQ(trigger({{"samples", {0.5}}}), std::unexpected(std::string("Transcription worker has not been initialized")));
}

TEST(JobSubmission, JobsArriveInOrderAndAClosedChannelIsReported) {
  platform::fake::reset_all();
  auto [sender, receiver] = make_channel<TranscriptionJob>();
  ASSERT_TRUE(init_transcription_job_sender(std::move(sender)));
  auto jobs = std::make_unique<TranscriptionJobReceiver>(std::move(receiver));

  ASSERT_TRUE(submit_transcription_job({}, "first.bin"));  // an empty recording is the worker's business
  ASSERT_EQ(trigger({{"samples", {1, -0.5, 0.25}}}), CommandReply(nullptr));
  ASSERT_EQ(trigger({{"samples", nlohmann::json::array()}, {"modelName", "cloud:openai:whisper-1"}}), CommandReply(nullptr));

  auto first = jobs->recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->model_path, "first.bin");
  auto second = jobs->recv();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->samples, (std::vector<float>{1.0f, -0.5f, 0.25f}));
  EXPECT_EQ(second->model_path, resolve_model_path("ggml-base.en-q5_1.bin").string());
  auto third = jobs->recv();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->model_path, "cloud:openai:whisper-1");

  const auto traversal = trigger({{"samples", {0.0}}, {"modelName", "../../secret.bin"}});
  ASSERT_FALSE(traversal);
  EXPECT_EQ(traversal.error(), "Invalid model name '../../secret.bin': expected a model file name or a cloud engine id");

  jobs.reset();  // the worker has ended
  EXPECT_EQ(submit_transcription_job({0.1f}, "late.bin"),
            std::unexpected(std::string("Failed to dispatch transcription job to worker: sending on a closed channel")));
}

}  // namespace
