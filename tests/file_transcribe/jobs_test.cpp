// The transcription worker and the job commands, with a scripted recogniser in place of Whisper
// wherever results or timing matter.
#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>

#include "core/log.h"
#include "file_transcribe/file_transcribe.h"
#include "file_transcribe/internal/decode.h"
#include "file_transcribe/internal/jobs.h"
#include "media_fixtures.h"
#include "platform/fake/control.h"
#include "settings/settings.h"
#include "support/events.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/command_rows.h"

namespace {

const auto cmd_cancel_audio_file_job = kavel::test::command_row(kavel::file_transcribe_commands(), "cancel_audio_file_job").run;
const auto cmd_delete_audio_file_job = kavel::test::command_row(kavel::file_transcribe_commands(), "delete_audio_file_job").run;
const auto cmd_queue_audio_files = kavel::test::command_row(kavel::file_transcribe_commands(), "queue_audio_files").run;

}  // namespace

namespace {

using namespace kavel;
using kavel::test_support::MediaFolder;
using kavel::test_support::eventually;
using nlohmann::json;

CommandResult call(CommandResult (*command)(const IpcArgs&), json args = nullptr) {
  const IpcPayload payload{std::move(args)};
  return command(IpcArgs{"cmd", payload});
}

std::vector<json> job_events(std::string_view file_id = {}) {
  std::vector<json> out;
  for (auto& payload : kavel::test_support::events_named(kFileJobUpdatedEvent)) {
    if (file_id.empty() || payload["file_id"] == file_id) out.push_back(std::move(payload));
  }
  return out;
}

// A silent 16 kHz WAV of `samples` samples.
std::string silent_wav(const MediaFolder& media, std::string_view name, std::size_t samples) {
  const std::string path = media.file(name);
  kavel::test_support::write_wav(path, 16000, 1, 1, 16, std::string(samples * 2, '\0'));
  return path;
}

// Answers chunk k with results[k]; an entry starting with '!' fails with the rest as its text.
// While `hold` is set, each call waits until release().
class ScriptedRecogniser {
 public:
  explicit ScriptedRecogniser(std::vector<std::string> results = {}) : results_(std::move(results)) {
    set_file_job_recogniser([this](std::span<const float> samples, const std::filesystem::path&,
                                   std::optional<std::string_view>) -> std::expected<std::string, std::string> {
      std::unique_lock lock(mutex_);
      ++calls_;
      sizes_.push_back(samples.size());
      signal_.insert(signal_.end(), samples.begin(), samples.end());
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
      const std::size_t k = calls_ - 1;
      const std::string result = k < results_.size() ? results_[k] : "text";
      if (result.starts_with("!")) return std::unexpected(result.substr(1));
      return result;
    });
  }
  ~ScriptedRecogniser() {
    release();
    set_file_job_recogniser({});
  }

  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  bool wait_for_calls(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ >= count; });
  }
  std::vector<std::size_t> sizes() {
    std::lock_guard lock(mutex_);
    return sizes_;
  }
  // Every chunk's samples, in the order they came.
  std::vector<float> signal() {
    std::lock_guard lock(mutex_);
    return signal_;
  }

 private:
  std::vector<std::string> results_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  std::size_t calls_ = 0;
  std::vector<std::size_t> sizes_;
  std::vector<float> signal_;
};

std::string job_status(const std::string& file_id) {
  const auto jobs = call(cmd_get_audio_file_jobs);
  for (const auto& job : *jobs) {
    if (job["file_id"] == file_id) return job["status"];
  }
  return "<gone>";
}

bool finished(const std::string& file_id) {
  const auto status = job_status(file_id);
  return status == "completed" || status == "failed" || status == "cancelled";
}

std::string queue_one(const std::string& path) {
  const auto reply = call(cmd_queue_audio_files, {{"filePaths", {path}}});
  return (*reply)[0]["file_id"];
}

class FileJobsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::fake::reset_all(); }
  MediaFolder media_;
};

struct ChunkCase {
  std::string name;
  std::size_t samples;
  std::vector<std::string> results;
  std::vector<float> progress;
  std::string final_status;
  json final_transcript;
  json segments;
  json error_message;
};

TEST_F(FileJobsTest, ChunksMakeProgressSegmentsAndTheEnd) {
  const ChunkCase cases[] = {
      {"45 s: two chunks", 720000, {" first ", "second"}, {5, 15, 55, 95, 100}, "completed", "First Second",
       json::parse(R"([{"id":0,"start_ms":0,"end_ms":30000,"text":"First"},
                       {"id":1,"start_ms":30000,"end_ms":45000,"text":"Second"}])"),
       nullptr},
      {"one sample over 30 s", 480001, {"a", "b"}, {5, 15, 55, 95, 100}, "completed", "A B",
       json::parse(R"([{"id":0,"start_ms":0,"end_ms":30000,"text":"A"},{"id":1,"start_ms":30000,"end_ms":30000,"text":"B"}])"),
       nullptr},
      {"white space and a failed chunk keep absolute times", 1440000, {"  \n", "!engine busy", "third"},
       {5, 15, 1.0F / 3.0F * 80.0F + 15.0F, 2.0F / 3.0F * 80.0F + 15.0F, 95, 100}, "completed", "Third",
       json::parse(R"([{"id":0,"start_ms":60000,"end_ms":90000,"text":"Third"}])"), nullptr},
      {"every chunk failed", 720000, {"!first failure", "!last failure"}, {5, 15, 55, 95, 0}, "failed", "",
       json::array(), "last failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::reset_shell();
    ScriptedRecogniser recogniser(c.results);
    const std::string id = queue_one(silent_wav(media_, "signal.wav", c.samples));
    ASSERT_TRUE(eventually([&] { return finished(id); }));
    const auto events = job_events(id);
    std::vector<float> progress;
    for (const auto& event : events) progress.push_back(event["progress_percent"].get<float>());
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(events.back()["status"], c.final_status);
    EXPECT_EQ(events.back()["transcript"], c.final_transcript);
    EXPECT_EQ(events.back()["segments"], c.segments);
    EXPECT_EQ(events.back()["error_message"], c.error_message);
    EXPECT_DOUBLE_EQ(events.back()["duration_seconds"].get<double>(), static_cast<double>(c.samples) / 16000.0);
    EXPECT_TRUE(events[0]["transcript"].is_null());  // absent until the first chunk
  }
}

// A file's text is cleaned as the same words dictated would be, with the user's cleanup settings;
// a chunk that is a spoken command stays as its words.
TEST_F(FileJobsTest, ChunkTextsGoThroughTheDictationCleanup) {
  struct Case {
    std::string name;
    std::function<void(AppSettings&)> change;
    std::string recognised;
    std::string transcript;
  };
  const Case cases[] = {
      {"default settings capitalise", [](AppSettings&) {}, "aosz", "Aosz"},
      {"the user's settings are read", [](AppSettings& s) { s.auto_capitalize = false; }, "aosz", "aosz"},
      {"filler words go", [](AppSettings&) {}, "um so the plan works", "So the plan works"},
      {"a command phrase stays words", [](AppSettings& s) { s.voice_commands_enabled = true; }, "select all",
       "select all"},
  };
  SettingsState& state = register_settings_state(default_settings());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::reset_shell();
    AppSettings settings = default_settings();
    c.change(settings);
    **state.settings.lock() = settings;
    ScriptedRecogniser recogniser({c.recognised});
    const std::string id = queue_one(silent_wav(media_, "words.wav", 16000));
    ASSERT_TRUE(eventually([&] { return finished(id); }));
    const auto events = job_events(id);
    EXPECT_EQ(events.back()["transcript"], c.transcript);
    EXPECT_EQ(events.back()["segments"][0]["text"], c.transcript);
  }
  **state.settings.lock() = default_settings();
}

// The job never holds the whole signal, yet recognises exactly the decoded signal cut every 30 s.
TEST_F(FileJobsTest, ChunksAreTheDecodedSignalCutEveryThirtySeconds) {
  ScriptedRecogniser recogniser;
  const std::string path = media_.file("stereo44k.flac");
  ASSERT_TRUE(MediaFolder::run(fmt::format(
      "ffmpeg -y -f lavfi -i 'sine=frequency=300:sample_rate=44100:duration=65' -ac 2 -c:a flac '{}'", path)));
  const auto decoded = decode_audio_file(path);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_GT(decoded->samples.size(), 960000u);
  const std::string id = queue_one(path);
  ASSERT_TRUE(eventually([&] { return finished(id); }));
  EXPECT_EQ(recogniser.sizes(), (std::vector<std::size_t>{480000, 480000, decoded->samples.size() - 960000}));
  EXPECT_TRUE(recogniser.signal() == decoded->samples);
  const auto events = job_events(id);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[1]["status"], "transcribing");
  // First the length FLAC states (its sample count), at the end the length decoded.
  EXPECT_NEAR(events[1]["duration_seconds"].get<double>(), 65.0, 1e-9);
  EXPECT_DOUBLE_EQ(events.back()["duration_seconds"].get<double>(), decoded->duration_seconds);
}

// The job measures the file before it decodes it; what the decode meets is logged once.
TEST_F(FileJobsTest, DamageInTheFileIsLoggedOnce) {
  ScriptedRecogniser recogniser;
  const std::string mp3 = media_.convert(media_.speech(), "whole.mp3", "-c:a libmp3lame");
  ASSERT_FALSE(mp3.empty());
  std::ifstream in(mp3, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 100; ++i) bytes[i] = static_cast<char>(0x55);
  const std::string corrupt = media_.file("corrupt.mp3");
  std::ofstream(corrupt, std::ios::binary) << bytes;
  // Counted by target: FFmpeg's own messages name the address of its decoder.
  const auto warnings = [](const LogCapture& log) {
    std::map<std::string, int> out;
    for (const auto& record : log.records()) {
      if (record.level == LogLevel::Warn) ++out[record.target];
    }
    return out;
  };
  std::map<std::string, int> decoded_alone;
  {
    LogCapture log;
    ASSERT_TRUE(decode_audio_file(corrupt));
    decoded_alone = warnings(log);
  }
  ASSERT_FALSE(decoded_alone.empty());
  LogCapture log;
  const std::string id = queue_one(corrupt);
  ASSERT_TRUE(eventually([&] { return finished(id); }));
  EXPECT_EQ(job_status(id), "completed");
  EXPECT_EQ(warnings(log), decoded_alone);
}

TEST_F(FileJobsTest, AnUndecodableFileFailsWithTheDecodersText) {
  const std::string notes = media_.file("notes.mp3");
  std::ofstream(notes) << "not audio";
  const std::string id = queue_one(notes);
  ASSERT_TRUE(eventually([&] { return finished(id); }));
  const auto last = job_events(id).back();
  EXPECT_EQ(last["status"], "failed");
  EXPECT_EQ(last["progress_percent"], 0.0);
  EXPECT_TRUE(last["transcript"].is_null());
  EXPECT_TRUE(last["error_message"].get<std::string>().starts_with("Unsupported audio format or corrupt container: "));
}

TEST_F(FileJobsTest, JobsRunOneAtATimeAndCancelStopsAQueuedOne) {
  ScriptedRecogniser recogniser;
  recogniser.hold();
  const std::string path = silent_wav(media_, "short.wav", 16000);
  const auto reply = call(cmd_queue_audio_files, {{"filePaths", {path, path, path}}});
  ASSERT_EQ(reply->size(), 3u);
  const std::string first = (*reply)[0]["file_id"], second = (*reply)[1]["file_id"], third = (*reply)[2]["file_id"];
  ASSERT_TRUE(recogniser.wait_for_calls(1));
  EXPECT_EQ(job_status(first), "transcribing");
  EXPECT_EQ(job_status(second), "queued");
  EXPECT_EQ(call(cmd_cancel_audio_file_job, {{"fileId", second}}), CommandReply(nullptr));
  EXPECT_EQ(job_status(second), "cancelled");
  recogniser.release();
  ASSERT_TRUE(eventually([&] { return finished(third); }));
  EXPECT_EQ(job_status(first), "completed");
  EXPECT_EQ(job_status(third), "completed");
  // The cancelled job's worker never ran: its only event is the cancel's own.
  const auto events = job_events(second);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["progress_percent"], 0.0);
}

TEST_F(FileJobsTest, CancelDuringRecognitionIsFinalAndDeleteSilencesTheWorker) {
  for (const bool delete_instead : {false, true}) {
    SCOPED_TRACE(delete_instead ? "delete" : "cancel");
    platform::fake::reset_shell();
    LogCapture log;
    ScriptedRecogniser recogniser;
    recogniser.hold();
    const std::string id = queue_one(silent_wav(media_, "long.wav", 960000));  // two chunks
    ASSERT_TRUE(recogniser.wait_for_calls(1));
    if (delete_instead) {
      call(cmd_delete_audio_file_job, {{"fileId", id}});
      EXPECT_EQ(job_status(id), "<gone>");
    } else {
      call(cmd_cancel_audio_file_job, {{"fileId", id}});
    }
    const std::size_t events_before = job_events(id).size();
    recogniser.release();
    if (!delete_instead) {
      ASSERT_TRUE(eventually([&] {
        for (const auto& record : log.records()) {
          if (record.message == "Job cancelled by user") return true;
        }
        return false;
      }));
      EXPECT_EQ(job_status(id), "cancelled");
      EXPECT_EQ(job_events(id).back()["progress_percent"], 15.0);
    }
    // Let the worker end: a job queued after it runs once it has.
    const std::string next = queue_one(silent_wav(media_, "after.wav", 100));
    ASSERT_TRUE(eventually([&] { return finished(next); }));
    EXPECT_EQ(job_events(id).size(), events_before);
  }
}

TEST_F(FileJobsTest, QueueNamesEveryPathAndFailsTheUnreachableOnesAtOnce) {
  EXPECT_EQ(call(cmd_queue_audio_files, {{"filePaths", json::array()}}), CommandReply(CommandReply::array()));
  ScriptedRecogniser recogniser;
  const std::string path = silent_wav(media_, "talk.wav", 100);
  const std::string missing = media_.file("nope.wav");
  const auto reply = call(cmd_queue_audio_files, {{"filePaths", {path, missing, media_.file("..")}}});
  ASSERT_EQ(reply->size(), 3u);
  const auto& job = (*reply)[0];
  EXPECT_EQ(job["file_path"], path);
  EXPECT_EQ(job["filename"], "talk.wav");
  EXPECT_EQ(job["file_size_bytes"], 244);
  EXPECT_EQ(job["status"], "queued");
  EXPECT_EQ(job["progress_percent"], 0.0);
  EXPECT_EQ(job["duration_seconds"], 0.0);
  EXPECT_TRUE(std::regex_match(job["file_id"].get<std::string>(), std::regex("job-[0-9a-f]+-[0-9a-f]{4}")));
  // A path that cannot be reached is reported in its own job, never dropped without a word.
  const auto& unreachable = (*reply)[1];
  EXPECT_EQ(unreachable["file_path"], missing);
  EXPECT_EQ(unreachable["filename"], "nope.wav");
  EXPECT_EQ(unreachable["status"], "failed");
  EXPECT_EQ(unreachable["error_message"], "Failed to open audio file " + missing + ": No such file or directory");
  EXPECT_EQ(job_status(unreachable["file_id"]), "failed");
  EXPECT_EQ((*reply)[2]["filename"], "Audio File");
  EXPECT_EQ((*reply)[2]["status"], "queued");  // a folder fails when the worker opens it
  std::set<std::string> ids;
  for (const auto& queued : *reply) ids.insert(queued["file_id"].get<std::string>());
  EXPECT_EQ(ids.size(), 3u);  // same millisecond, still three ids
  ASSERT_TRUE(eventually([&] { return finished(job["file_id"]) && finished((*reply)[2]["file_id"]); }));
  EXPECT_TRUE(job_events(unreachable["file_id"].get<std::string>()).empty());  // no worker ran for it
}

// The file URL the desktop layer hands over for a file name that is not UTF-8.
std::string file_url(const std::string& path) {
  std::string url = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 || c == '/' || c == '.' || c == '-' || c == '_') {
      url.push_back(static_cast<char>(c));
    } else {
      url += fmt::format("%{:02X}", c);
    }
  }
  return url;
}

TEST_F(FileJobsTest, AFileNameThatIsNotUtf8IsQueuedAndReadWhole) {
  ScriptedRecogniser recogniser({"bonjour"});
  const std::string path = silent_wav(media_, "caf\xE9 \xFF.wav", 100);
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string url = file_url(path);
  const auto reply = call(cmd_queue_audio_files, {{"filePaths", {url}}});
  ASSERT_EQ(reply->size(), 1u);
  const auto& job = (*reply)[0];
  EXPECT_EQ(job["file_path"], url);
  EXPECT_EQ(job["filename"], "Audio File");
  EXPECT_EQ(job["file_size_bytes"], 244);
  const std::string id = job["file_id"];
  ASSERT_TRUE(eventually([&] { return finished(id); }));
  EXPECT_EQ(job_events(id).back()["status"], "completed");
  EXPECT_EQ(job_events(id).back()["transcript"], "Bonjour");

  // What was lost on the way (a name with U+FFFD in place of its bytes) is reported, naming it.
  const std::string replaced = media_.file("caf\xEF\xBF\xBD \xEF\xBF\xBD.wav");
  const auto lost = call(cmd_queue_audio_files, {{"filePaths", {replaced}}});
  ASSERT_EQ(lost->size(), 1u);
  EXPECT_EQ((*lost)[0]["error_message"], "Failed to open audio file " + replaced + ": No such file or directory");
}

// A named pipe would hold the worker in its open for good, and every job queued behind it.
TEST_F(FileJobsTest, ANamedPipeFailsItsJobAndTheNextJobStillRuns) {
  ScriptedRecogniser recogniser;
  const test::NamedPipe pipe(media_.file("pipe.wav"));
  ASSERT_TRUE(pipe.created());
  const std::string after = silent_wav(media_, "after.wav", 100);
  const auto reply = call(cmd_queue_audio_files, {{"filePaths", {pipe.path().string(), after}}});
  ASSERT_EQ(reply->size(), 2u);
  const std::string pipe_id = (*reply)[0]["file_id"], after_id = (*reply)[1]["file_id"];
  ASSERT_TRUE(eventually([&] { return finished(pipe_id) && finished(after_id); }));
  const auto last = job_events(pipe_id).back();
  EXPECT_EQ(last["status"], "failed");
  EXPECT_EQ(last["error_message"], "Failed to open audio file " + pipe.path().string() + ": Not a regular file");
  EXPECT_EQ(job_status(after_id), "completed");
}

TEST_F(FileJobsTest, ClearKeepsActiveJobsAndCancelLeavesFinishedOnes) {
  {
    auto jobs = file_jobs().lock();
    for (const auto status : {FileJobStatus::Queued, FileJobStatus::Completed, FileJobStatus::Decoding,
                              FileJobStatus::Failed, FileJobStatus::Transcribing, FileJobStatus::Cancelled}) {
      FileJob job;
      job.file_id = std::string(file_job_status_text(status));
      job.status = status;
      (*jobs)->push_back(job);
    }
  }
  EXPECT_EQ(call(cmd_cancel_audio_file_job, {{"fileId", "completed"}}), CommandReply(nullptr));
  EXPECT_EQ(call(cmd_cancel_audio_file_job, {{"fileId", "no-such-job"}}), CommandReply(nullptr));
  EXPECT_TRUE(job_events().empty());
  EXPECT_EQ(call(cmd_clear_completed_file_jobs), CommandReply(nullptr));
  std::vector<std::string> left;
  const auto jobs = call(cmd_get_audio_file_jobs);
  for (const auto& job : *jobs) left.push_back(job["status"]);
  EXPECT_EQ(left, (std::vector<std::string>{"queued", "decoding", "transcribing"}));
}

}  // namespace
