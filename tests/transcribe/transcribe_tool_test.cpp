// kavel-transcribe run in-process on espeak-ng speech with a generated model: the run succeeds
// (the text of a random model is meaningless), does not depend on the thread count, cuts long
// recordings, and a missing model takes the fall-back path with the engine's texts.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "cleanup/cleanup.h"
#include "core/log.h"
#include "platform/fake/control.h"
#include "support/speech.h"
#include "testmodels/whisper_model.h"
#include "transcribe/transcribe.h"
#include "transcribe_cli/transcribe_tool.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;

struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

ToolRun run_tool(std::vector<std::string> args) {
  char* out_buffer = nullptr;
  char* err_buffer = nullptr;
  std::size_t out_size = 0, err_size = 0;
  std::FILE* out = open_memstream(&out_buffer, &out_size);
  std::FILE* err = open_memstream(&err_buffer, &err_size);
  const std::vector<std::string_view> views(args.begin(), args.end());
  ToolRun run;
  run.status = tools::run_transcribe_tool(views, out, err);
  std::fclose(out);
  std::fclose(err);
  run.out.assign(out_buffer, out_size);
  run.err.assign(err_buffer, err_size);
  std::free(out_buffer);
  std::free(err_buffer);
  unload_whisper_model();  // every run of the tool starts from an unloaded model
  return run;
}

class TranscribeTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_engine_log_routing();
    dir_ = new fs::path(fs::temp_directory_path() / fmt::format("kavel-transcribe-tool-{}", ::getpid()));
    fs::create_directories(*dir_);
    ASSERT_TRUE(testmodels::write_random_whisper_model(*dir_ / "ggml-micro.bin", testmodels::micro_whisper_shape()));
    ASSERT_TRUE(test::write_speech_wav("Meet me at the station at nine.", 0.5, 0.5, *dir_ / "short.wav"));
    ASSERT_TRUE(test::write_speech_wav("The long recording starts here.", 1, 30, *dir_ / "long.wav"));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  void SetUp() override {
    platform::fake::reset_all();
    platform::fake::set_appdata_dir(*dir_ / "appdata");
  }

  static std::string path(const char* name) { return (*dir_ / name).string(); }
  static fs::path* dir_;
};
fs::path* TranscribeTool::dir_ = nullptr;

TEST_F(TranscribeTool, SameTextWithOneAndFourThreads) {
  const auto one = run_tool({path("short.wav"), "--model", path("ggml-micro.bin"), "--raw", "--threads", "1"});
  const auto four = run_tool({path("short.wav"), "--model", path("ggml-micro.bin"), "--raw", "--threads", "4"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(four.status, 0) << four.err;
  EXPECT_FALSE(one.out.empty());
  EXPECT_TRUE(one.out.ends_with("\n"));
  EXPECT_EQ(one.out, four.out);
}

TEST_F(TranscribeTool, WithoutRawTheTranscriptGoesThroughTheCleanupPipeline) {
  const auto raw = run_tool({path("short.wav"), "--model", path("ggml-micro.bin"), "--raw", "--threads", "1"});
  const auto cleaned = run_tool({path("short.wav"), "--model", path("ggml-micro.bin"), "--threads", "1"});
  ASSERT_EQ(raw.status, 0) << raw.err;
  ASSERT_EQ(cleaned.status, 0) << cleaned.err;
  const auto outcome = cleanup_transcript(raw.out.substr(0, raw.out.size() - 1), default_settings(), false);
  ASSERT_EQ(outcome.kind, CleanupOutcomeKind::Text);
  EXPECT_EQ(cleaned.out, outcome.text + "\n");
}

TEST_F(TranscribeTool, LongRecordingIsCutAtVoicePauses) {
  LogCapture logs;
  const auto run = run_tool({path("long.wav"), "--model", path("ggml-micro.bin"), "--raw", "--threads", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::optional<std::string> chunks;
  std::size_t completed = 0;
  for (const auto& r : logs.records()) {
    if (r.message == "Audio partitioned into VAD pause segments") chunks = r.field("chunks_count");
    completed += r.message == "Completed inference for audio chunk";
  }
  ASSERT_TRUE(chunks.has_value());
  EXPECT_GE(std::stoi(*chunks), 2);
  EXPECT_EQ(completed, static_cast<std::size_t>(std::stoi(*chunks)));
}

TEST_F(TranscribeTool, MissingModelFallsBackToTheDefaultOrNamesThePath) {
  const auto missing = path("ggml-missing.bin");
  auto run = run_tool({path("short.wav"), "--model", missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, fmt::format("Whisper model file not found at: {}\n", missing));
  EXPECT_TRUE(run.out.empty());

  const auto default_model = *dir_ / "appdata" / "Kavel" / "models" / "ggml-base.en-q5_1.bin";
  fs::create_directories(default_model.parent_path());
  fs::copy_file(*dir_ / "ggml-micro.bin", default_model, fs::copy_options::overwrite_existing);
  LogCapture logs;
  run = run_tool({path("short.wav"), "--model", missing, "--threads", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(logs.contains_text("Selected model file not found on disk; smoothly falling back to bundled default model"));
  run = run_tool({path("short.wav"), "--threads", "1"});  // no --model: the default model
  EXPECT_EQ(run.status, 0) << run.err;
  fs::remove(default_model);
}

TEST_F(TranscribeTool, RefusesBadArgumentsAndFiles) {
  EXPECT_EQ(run_tool({}).status, 2);
  EXPECT_EQ(run_tool({path("short.wav"), "--threads", "0"}).status, 2);
  EXPECT_EQ(run_tool({path("short.wav"), "--bogus"}).status, 2);
  const auto not_wav = run_tool({path("ggml-micro.bin")});
  EXPECT_EQ(not_wav.status, 1);
  EXPECT_NE(not_wav.err.find("is not a WAV file"), std::string::npos);
}

}  // namespace
