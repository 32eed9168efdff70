#pragma once
// The audio-files view: files queued by the user are decoded (FFmpeg, loaded on the first
// decode), recognised in 30-second chunks on a job thread of their own and kept as jobs with their
// transcripts. The application only registers `file_transcribe_commands()`; the page calls the
// commands below and follows each job through "file-job-updated" events. Log target
// "kavel_lib::file_transcribe".
#include <span>

#include "core/command.h"

namespace kavel {

CommandResult cmd_get_audio_file_jobs(const IpcArgs& args);        // -> [FileJob, ...]
CommandResult cmd_clear_completed_file_jobs(const IpcArgs& args);  // -> null

// The two above, and queue_audio_files (filePaths -> [FileJob, ...]: one job per path, in order;
// a path that cannot be reached is a job that has already failed), cancel_audio_file_job and
// delete_audio_file_job (fileId -> null).
std::span<const CommandSpec> file_transcribe_commands();

}  // namespace kavel
