#pragma once
// The transcription worker: the one consumer of the job channel (dictation/internal/job.h). It takes
// one job at a time, in arrival order: measures it, transcribes it (cloud, local Whisper or the
// ONNX route), reports a failure at once, and otherwise runs the cleanup engine on the
// transcript and hands on its outcome. Log target "kavel_lib::transcribe".
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/dictation.h"
#include "dictation/internal/job.h"
#include "dictation/internal/job_outcome.h"

namespace kavel {

// Carries one job through transcription, cleanup and its outcome, on the calling thread.
void process_transcription_job(TranscriptionJob job);

}  // namespace kavel
