#include "file_transcribe/internal/jobs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "cleanup/cleanup.h"
#include "core/json.h"
#include "core/log.h"
#include "core/threads.h"
#include "core/unicode.h"
#include "file_transcribe/internal/decode.h"
#include "model_paths/model_paths.h"
#include "platform/shell.h"
#include "settings/settings.h"
#include "transcribe/transcribe.h"

namespace kavel {
namespace {

constexpr std::size_t kChunkSamples = 480000;  // 30 seconds at 16 kHz
constexpr std::uint64_t kChunkMs = 30000;

std::mutex& recogniser_mutex() {
  static std::mutex mutex;
  return mutex;
}

FileRecogniser& recogniser_slot() {
  static FileRecogniser recogniser;
  return recogniser;
}

std::expected<std::string, std::string> recognise(std::span<const float> samples, const std::filesystem::path& model_path,
                                                  std::optional<std::string_view> language) {
  FileRecogniser recogniser;
  {
    std::lock_guard lock(recogniser_mutex());
    recogniser = recogniser_slot();
  }
  if (recogniser) return recogniser(samples, model_path, language);
  return transcribe_with_whisper(samples, model_path, language);
}

nlohmann::ordered_json segment_json(const FileJobSegment& segment) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = segment.id;
  out["start_ms"] = segment.start_ms;
  out["end_ms"] = segment.end_ms;
  out["text"] = segment.text;
  return out;
}

// A file's text goes through the same rule-based cleanup as the same words dictated. A chunk that
// is a spoken command ("select all", "delete that") stays as words: a file drives no keyboard.
std::string cleaned_text(std::string_view text, const AppSettings& settings) {
  CleanupOutcome outcome = cleanup_transcript(text, settings, detect_dev_mode(settings, [] { return std::nullopt; }));
  return outcome.kind == CleanupOutcomeKind::Text ? std::move(outcome.text) : std::string(text);
}

std::string join_texts(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& text : texts) {
    if (!out.empty()) out.push_back(' ');
    out += text;
  }
  return out;
}

// Recognises the chunks one by one as the decode makes them and ends the job, unless it is
// cancelled on the way; only one chunk is ever held. The length the file states (or its packets
// add up to) sets the progress and the duration shown until the end, and nothing else: the end
// reports what was decoded.
class ChunkRecognition {
 public:
  ChunkRecognition(const FileJobContext& context, std::uint64_t estimated_samples)
      : context_(context),
        estimated_chunks_(std::max<std::uint64_t>((estimated_samples + kChunkSamples - 1) / kChunkSamples, 1)),
        estimated_seconds_(static_cast<double>(estimated_samples) / 16000.0) {
    // One snapshot for the whole job: the model, the language and the cleanup's preferences.
    // Without registered settings the recogniser picks its own language.
    auto snapshot = settings_snapshot_or_none(find_settings_state());
    if (snapshot) language_ = snapshot->language;
    settings_ = std::move(snapshot).value_or(default_settings());
    model_path_ = resolve_model_path(settings_.model_name);
  }

  bool cancelled() const { return cancelled_; }
  bool started() const { return started_; }

  // Fills the chunk and recognises it once it is whole; false once the job is cancelled.
  bool take(std::span<const float> samples) {
    if (!started_) start();
    while (!samples.empty()) {
      const std::size_t taken = std::min(kChunkSamples - chunk_.size(), samples.size());
      chunk_.insert(chunk_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(taken));
      samples = samples.subspan(taken);
      taken_ += taken;
      if (chunk_.size() == kChunkSamples && !recognise_chunk()) return false;
    }
    return true;
  }

  // Recognises the last, shorter chunk and ends the job; `samples` is the whole decoded signal's length.
  void finish(std::uint64_t samples) {
    if (!started_) start();
    if (!chunk_.empty() && !recognise_chunk()) return;
    if (context_.cancel->load()) return;
    // Nothing recognised at all is a failure, not an empty transcript.
    if (next_chunk_ > 0 && failed_chunks_ == next_chunk_) {
      log_error(kFileTranscribeLogTarget, fmt::format("Audio file transcription failed: {}", last_error_),
                {{"job_id", context_.file_id}});
      update_file_job(context_.file_id,
                      {FileJobStatus::Failed, 0.0F, std::nullopt, std::nullopt, std::nullopt, last_error_});
      return;
    }
    const double duration = static_cast<double>(samples) / 16000.0;
    log_info(kFileTranscribeLogTarget, "Audio file transcription completed successfully",
             {{"job_id", context_.file_id},
              {"segments_count", std::to_string(segments_.size())},
              {"duration_secs", fmt::format("{}", duration)}});
    update_file_job(context_.file_id,
                    {FileJobStatus::Completed, 100.0F, join_texts(texts_), std::move(segments_), duration});
  }

 private:
  // With the first samples: the file decodes, and recognition begins.
  void start() {
    started_ = true;
    update_file_job(context_.file_id,
                    {FileJobStatus::Transcribing, 15.0F, std::nullopt, std::nullopt, estimated_seconds_});
  }

  // The estimate, or what was decoded so far once that is more.
  double duration_so_far() const { return std::max(estimated_seconds_, static_cast<double>(taken_) / 16000.0); }

  bool recognise_chunk() {
    if (context_.cancel->load()) {
      log_info(kFileTranscribeLogTarget, "Job cancelled by user", {{"job_id", context_.file_id}});
      cancelled_ = true;
      return false;
    }
    const std::size_t k = next_chunk_++;
    const auto length_ms = static_cast<std::uint64_t>(static_cast<double>(chunk_.size()) / 16000.0 * 1000.0);
    const std::uint64_t start_ms = kChunkMs * k;
    const std::optional<std::string_view> language =
        language_ ? std::optional<std::string_view>(*language_) : std::nullopt;
    auto text = recognise(chunk_, model_path_, language);
    chunk_.clear();
    if (text) {
      const std::string kept(trim(cleaned_text(trim(*text), settings_)));
      if (!kept.empty()) {
        segments_.push_back({segments_.size(), start_ms, start_ms + length_ms, kept});
        texts_.push_back(kept);
      }
    } else {
      log_error(kFileTranscribeLogTarget, fmt::format("Chunk transcription failed: {}", text.error()),
                {{"job_id", context_.file_id}, {"chunk_idx", std::to_string(k)}});
      ++failed_chunks_;
      last_error_ = text.error();
    }
    // An estimate that fell short holds the progress at its end until the job ends.
    const float progress =
        std::min(static_cast<float>(k + 1) / static_cast<float>(estimated_chunks_) * 80.0F + 15.0F, 95.0F);
    update_file_job(context_.file_id,
                    {FileJobStatus::Transcribing, progress, join_texts(texts_), segments_, duration_so_far()});
    return true;
  }

  const FileJobContext& context_;
  const std::uint64_t estimated_chunks_;
  const double estimated_seconds_;
  std::filesystem::path model_path_;
  std::optional<std::string> language_;
  AppSettings settings_;
  std::vector<float> chunk_;  // grows with the signal, up to one chunk; never sized by the estimate
  std::uint64_t taken_ = 0;
  std::size_t next_chunk_ = 0;
  std::vector<std::string> texts_;
  std::vector<FileJobSegment> segments_;
  std::uint64_t failed_chunks_ = 0;
  std::string last_error_;
  bool started_ = false;
  bool cancelled_ = false;
};

void fail_job(const FileJobContext& context, const std::string& error) {
  log_error(kFileTranscribeLogTarget, fmt::format("Audio decoding failed: {}", error), {{"job_id", context.file_id}});
  update_file_job(context.file_id, {FileJobStatus::Failed, 0.0F, std::nullopt, std::nullopt, std::nullopt, error});
}

// --- the run queue: one job at a time, in queue order ---

struct RunQueue {
  std::mutex mutex;
  std::deque<FileJobContext> waiting;
  bool runner_active = false;
};

RunQueue& run_queue() {
  static RunQueue queue;
  return queue;
}

void run_waiting_jobs() {
  RunQueue& queue = run_queue();
  while (true) {
    FileJobContext next;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.waiting.empty()) {
        queue.runner_active = false;
        return;
      }
      next = std::move(queue.waiting.front());
      queue.waiting.pop_front();
    }
    try {
      run_file_transcription_job(next);
    } catch (...) {
      // One job's fault must not stop the jobs queued behind it.
      report_current_exception();
    }
  }
}

}  // namespace

std::string_view file_job_status_text(FileJobStatus status) {
  switch (status) {
    case FileJobStatus::Queued: return "queued";
    case FileJobStatus::Decoding: return "decoding";
    case FileJobStatus::Transcribing: return "transcribing";
    case FileJobStatus::Completed: return "completed";
    case FileJobStatus::Failed: return "failed";
    case FileJobStatus::Cancelled: return "cancelled";
  }
  return "queued";
}

nlohmann::ordered_json file_job_json(const FileJob& job) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["file_id"] = job.file_id;
  out["file_path"] = job.file_path;
  out["filename"] = job.filename;
  out["file_size_bytes"] = job.file_size_bytes;
  out["duration_seconds"] = job.duration_seconds;
  out["status"] = file_job_status_text(job.status);
  out["progress_percent"] = f32_json(job.progress_percent);
  out["transcript"] = job.transcript ? nlohmann::ordered_json(*job.transcript) : nullptr;
  out["segments"] = nlohmann::ordered_json::array();
  for (const auto& segment : job.segments) out["segments"].push_back(segment_json(segment));
  out["error_message"] = job.error_message ? nlohmann::ordered_json(*job.error_message) : nullptr;
  return out;
}

PoisonableMutex<FileJobList>& file_jobs() {
  static PoisonableMutex<FileJobList> jobs;
  return jobs;
}

PoisonableMutex<CancelFlagMap>& file_job_cancel_flags() {
  static PoisonableMutex<CancelFlagMap> flags;
  return flags;
}

void update_file_job(std::string_view file_id, const FileJobUpdate& update) {
  auto jobs = file_jobs().lock();
  if (!jobs) return;
  const auto found = std::ranges::find(**jobs, file_id, &FileJob::file_id);
  if (found == (*jobs)->end() || found->status == FileJobStatus::Cancelled) return;
  found->status = update.status;
  found->progress_percent = update.progress_percent;
  if (update.transcript) found->transcript = update.transcript;
  if (update.segments) found->segments = *update.segments;
  if (update.duration_seconds) found->duration_seconds = *update.duration_seconds;
  if (update.error_message) found->error_message = update.error_message;
  // Emitted under the lock, so one job's events reach the front end in the order of its updates.
  (void)emit_file_job_updated(*found);
}

std::expected<void, std::string> emit_file_job_updated(const FileJob& job) {
  return platform::emit_event(kFileJobUpdatedEvent, to_json_compact(file_job_json(job)));
}

// The file is decoded once, as a stream, so a long file is never held whole. Its length is
// learnt before, from the container where it states it, for the progress and the duration shown.
void run_file_transcription_job(const FileJobContext& context) {
  if (context.cancel->load()) return;
  log_info(kFileTranscribeLogTarget, "Beginning audio file decoding",
           {{"job_id", context.file_id}, {"file", context.file_path}});
  update_file_job(context.file_id, {FileJobStatus::Decoding, 5.0F});
  auto file = open_audio_file(context.file_path);
  if (!file) return fail_job(context, file.error());
  const DecodeOptions options{.cancelled = [&] { return context.cancel->load(); }};
  const auto estimate = audio_file_length(*file, options);
  if (context.cancel->load()) return;
  if (!estimate) return fail_job(context, estimate.error());
  ChunkRecognition recognition(context, *estimate);
  const auto decoded = stream_audio_file(
      *file, [&](std::span<const float> piece) { return recognition.take(piece); }, options);
  if (recognition.cancelled()) return;
  if (context.cancel->load()) {
    // The decode heard the cancel before the next chunk was whole.
    if (recognition.started()) log_info(kFileTranscribeLogTarget, "Job cancelled by user", {{"job_id", context.file_id}});
    return;
  }
  if (!decoded) return fail_job(context, decoded.error());
  recognition.finish(*decoded);
}

void submit_file_job(FileJobContext context) {
  RunQueue& queue = run_queue();
  {
    std::lock_guard lock(queue.mutex);
    queue.waiting.push_back(std::move(context));
    if (queue.runner_active) return;
    queue.runner_active = true;
  }
  auto started = spawn_named("kavel-file-jobs", run_waiting_jobs);
  if (started) return;
  std::deque<FileJobContext> stranded;
  {
    std::lock_guard lock(queue.mutex);
    queue.runner_active = false;
    stranded.swap(queue.waiting);
  }
  const std::string message = fmt::format("Failed to start the file transcription worker: {}", started.error());
  log_error(kFileTranscribeLogTarget, message);
  for (const auto& job : stranded) {
    update_file_job(job.file_id, {FileJobStatus::Failed, 0.0F, std::nullopt, std::nullopt, std::nullopt, message});
  }
}

void set_file_job_recogniser(FileRecogniser recogniser) {
  std::lock_guard lock(recogniser_mutex());
  recogniser_slot() = std::move(recogniser);
}

}  // namespace kavel
