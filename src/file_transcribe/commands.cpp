#include "file_transcribe/file_transcribe.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/unicode.h"
#include "file_transcribe/internal/decode.h"
#include "file_transcribe/internal/jobs.h"
#include "os/process.h"

namespace kavel {
namespace {

namespace fs = std::filesystem;

// The path's last component; none for a root, "." or "..". Trailing separators are not a
// component of their own.
std::string display_name(const std::string& path) {
  std::string_view text(path);
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const std::string name = fs::path(text).filename().string();
  if (name.empty() || name == "." || name == ".." || name == "/" || !is_valid_utf8(name)) return "Audio File";
  return name;
}

// "job-<ms in hex>-<(pid ^ ms) & 0xFFFF>". Files queued within one millisecond take the next
// unused millisecond, so ids never repeat within the process (a lookup stops at the first).
std::string next_job_id() {
  static std::mutex mutex;
  static std::uint64_t last_used = 0;
  std::uint64_t millis;
  {
    std::lock_guard lock(mutex);
    millis = std::max(unix_millis_now(), last_used + 1);
    last_used = millis;
  }
  const std::uint64_t pid = os::current_process_id();
  return fmt::format("job-{:x}-{:04x}", millis, (pid ^ millis) & 0xFFFF);
}

void register_cancel_flag(const std::string& file_id, const CancelFlag& flag) {
  auto flags = file_job_cancel_flags().lock();
  if (!flags) return;
  if (!**flags) (*flags)->emplace();
  (***flags)[file_id] = flag;
}

CancelFlag find_cancel_flag(std::string_view file_id) {
  auto flags = file_job_cancel_flags().lock();
  if (!flags) return nullptr;
  if (!**flags) (*flags)->emplace();
  const auto found = (***flags).find(file_id);
  return found == (***flags).end() ? nullptr : found->second;
}

// A job for the path as received. One that cannot be reached is a job that failed at once, with
// the text the decoder gives a file it cannot open, so no path the user chose goes without a word.
FileJob make_job(const std::string& path) {
  const std::string local = local_file_path(path);
  FileJob job;
  job.file_id = next_job_id();
  job.file_path = path;
  job.filename = display_name(local);
  std::error_code error;
  if (!fs::exists(fs::status(local, error))) {
    if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
    job.status = FileJobStatus::Failed;
    job.error_message = fmt::format("Failed to open audio file {}: {}", path, error.message());
    return job;
  }
  const auto size = fs::file_size(local, error);
  job.file_size_bytes = error ? 0 : size;
  return job;
}

CommandReply jobs_reply(const std::vector<FileJob>& jobs) {
  CommandReply reply = CommandReply::array();
  for (const auto& job : jobs) reply.push_back(file_job_json(job));
  return reply;
}

constexpr ArgSpec kFilePathsArgs[] = {{"filePaths", ArgKind::StringArray}};
constexpr ArgSpec kFileIdArgs[] = {{"fileId", ArgKind::String}};

CommandResult queue_audio_files(const CommandArgs& args) {
  std::vector<FileJob> queued;
  for (const auto& path : args.string_array("filePaths")) {
    FileJob job = make_job(path);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    register_cancel_flag(job.file_id, cancel);
    if (auto jobs = file_jobs().lock()) (*jobs)->push_back(job);
    if (job.status == FileJobStatus::Failed) {
      log_error(kFileTranscribeLogTarget, fmt::format("Audio decoding failed: {}", *job.error_message),
                {{"job_id", job.file_id}});
    } else {
      submit_file_job({job.file_id, job.file_path, cancel});
    }
    queued.push_back(std::move(job));
  }
  return jobs_reply(queued);
}

CommandResult cancel_audio_file_job(const CommandArgs& args) {
  const std::string& id = args.string("fileId");
  if (const CancelFlag flag = find_cancel_flag(id)) flag->store(true);
  if (auto jobs = file_jobs().lock()) {
    const auto found = std::ranges::find(**jobs, id, &FileJob::file_id);
    if (found != (*jobs)->end() && is_active(found->status)) {
      found->status = FileJobStatus::Cancelled;
      (void)emit_file_job_updated(*found);
    }
  }
  return CommandReply(nullptr);
}

CommandResult delete_audio_file_job(const CommandArgs& args) {
  const std::string& id = args.string("fileId");
  if (auto jobs = file_jobs().lock()) {
    std::erase_if(**jobs, [&](const FileJob& job) { return job.file_id == id; });
  }
  if (auto flags = file_job_cancel_flags().lock(); flags && **flags) (***flags).erase(id);
  return CommandReply(nullptr);
}

}  // namespace

CommandResult cmd_get_audio_file_jobs(const IpcArgs&) {
  std::vector<FileJob> copy;
  if (auto jobs = file_jobs().lock()) copy = **jobs;
  return jobs_reply(copy);
}

CommandResult cmd_clear_completed_file_jobs(const IpcArgs&) {
  if (auto jobs = file_jobs().lock()) {
    std::erase_if(**jobs, [](const FileJob& job) { return !is_active(job.status); });
  }
  return CommandReply(nullptr);
}

std::span<const CommandSpec> file_transcribe_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"queue_audio_files", nullptr, Exec::Sync, with_args<kFilePathsArgs, queue_audio_files>},
      {"get_audio_file_jobs", nullptr, Exec::Sync, cmd_get_audio_file_jobs},
      {"cancel_audio_file_job", nullptr, Exec::Sync, with_args<kFileIdArgs, cancel_audio_file_job>},
      {"clear_completed_file_jobs", nullptr, Exec::Sync, cmd_clear_completed_file_jobs},
      {"delete_audio_file_job", nullptr, Exec::Sync, with_args<kFileIdArgs, delete_audio_file_job>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
