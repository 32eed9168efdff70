// The end of a dictation session: end_dictation_session (dictation/dictation.h) closes the session on
// the calling thread (flags, media, a 250 ms tail, the recording) and hands the samples to the
// thread "kavel-session-finisher", which rejects taps and silence, trims to the speech and
// queues the transcription job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio.h"

namespace kavel {

struct FinisherTask {
  std::vector<float> samples;  // 16 kHz mono
  std::string model_path;
  float whisper_sensitivity = 1.5f;
  float vad_threshold = 0.25f;
  bool whisper_mode = true;
  std::uint64_t session_serial = 0;  // the ended session, handed on with its job
  AnalysisHeadStart head_start;      // frames scored during the tail
};

// Sends the media key again when this session paused playback.
void resume_media_after_session();

// Body of "kavel-session-finisher". A session that ends without a job drops its pending
// selection transform (the clipboard it displaced goes back).
void finish_dictation_session(FinisherTask task);

}  // namespace kavel
