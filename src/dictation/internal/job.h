#pragma once
// The transcription job queue: one unbounded channel whose sending end lives in the process-wide
// slot TRANSCRIPTION_JOB_SENDER and whose only receiver is the transcription worker thread, so
// jobs are handled one at a time in the order they were sent.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/channel.h"
#include "dictation/dictation.h"

namespace kavel {

struct TranscriptionJob {
  std::vector<float> samples;  // 16 kHz mono
  std::string model_path;      // a model file, or a cloud engine id "cloud:..."
  // The dictation session that recorded the samples (DICTATION_SESSION_SERIAL); 0 for audio
  // that no session recorded. A pending selection transform is taken only for its own session.
  std::uint64_t session_serial = 0;
};

using TranscriptionJobSender = Sender<TranscriptionJob>;
using TranscriptionJobReceiver = Receiver<TranscriptionJob>;

// Fills TRANSCRIPTION_JOB_SENDER unless it is filled already (then `sender` is dropped); returns
// whether it stored.
bool init_transcription_job_sender(TranscriptionJobSender sender);

// The stored sending end, or null while the slot is empty.
const TranscriptionJobSender* transcription_job_sender();

// Body of "kavel-transcription-worker": takes jobs in arrival order until the channel closes.
void transcription_worker_loop(TranscriptionJobReceiver jobs);

}  // namespace kavel
