#pragma once
// Audio-file transcription jobs: the process-wide job list, the cancel flags, and the worker
// that decodes a file and recognises it in 30-second chunks with local Whisper. Every change of
// a job is pushed to the front end as "file-job-updated". Jobs run one at a time in the order
// they were queued (one recognition already keeps the cores busy); the rest wait "queued".
//
//     submit_file_job({file_id, path, flag});   // after the job is in FILE_JOBS
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/locks.h"

namespace kavel {

inline constexpr std::string_view kFileJobUpdatedEvent = "file-job-updated";

// Ordered: a job is active while its status is Transcribing or below.
enum class FileJobStatus : std::uint8_t { Queued, Decoding, Transcribing, Completed, Failed, Cancelled };
std::string_view file_job_status_text(FileJobStatus status);
inline bool is_active(FileJobStatus status) { return status <= FileJobStatus::Transcribing; }

struct FileJobSegment {
  std::uint64_t id = 0;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::string text;
};

struct FileJob {
  std::string file_id;
  std::string file_path;
  std::string filename;
  std::uint64_t file_size_bytes = 0;
  double duration_seconds = 0.0;
  FileJobStatus status = FileJobStatus::Queued;
  float progress_percent = 0.0F;
  std::optional<std::string> transcript;
  std::vector<FileJobSegment> segments;
  std::optional<std::string> error_message;
};

nlohmann::ordered_json file_job_json(const FileJob& job);

using CancelFlag = std::shared_ptr<std::atomic<bool>>;
using FileJobList = std::vector<FileJob>;
using CancelFlagMap = std::optional<std::map<std::string, CancelFlag, std::less<>>>;

// FILE_JOBS, in queue order; never held together with FILE_JOB_CANCEL_FLAGS.
PoisonableMutex<FileJobList>& file_jobs();
// FILE_JOB_CANCEL_FLAGS: file_id -> flag; the map is made on first use.
PoisonableMutex<CancelFlagMap>& file_job_cancel_flags();

// One change of a job; fields left empty keep their value.
struct FileJobUpdate {
  FileJobStatus status;
  float progress_percent;
  std::optional<std::string> transcript = {};
  std::optional<std::vector<FileJobSegment>> segments = {};
  std::optional<double> duration_seconds = {};
  std::optional<std::string> error_message = {};
};

// Applies the change to the first job with this id and emits it, both under the FILE_JOBS lock.
// A missing job, a cancelled one or a poisoned lock: nothing happens.
void update_file_job(std::string_view file_id, const FileJobUpdate& update);

std::expected<void, std::string> emit_file_job_updated(const FileJob& job);

struct FileJobContext {
  std::string file_id;
  std::string file_path;
  CancelFlag cancel;
};

// The worker's body for one job.
void run_file_transcription_job(const FileJobContext& context);

// Puts the job in the run queue, starting the queue's thread when none runs. When no thread can
// be started the waiting jobs fail with that reason; the process goes on.
void submit_file_job(FileJobContext context);

// The recogniser the worker calls; tests replace it to control timing and results. An empty
// function restores local Whisper.
using FileRecogniser = std::function<std::expected<std::string, std::string>(
    std::span<const float> samples, const std::filesystem::path& model_path, std::optional<std::string_view> language)>;
void set_file_job_recogniser(FileRecogniser recogniser);

}  // namespace kavel
