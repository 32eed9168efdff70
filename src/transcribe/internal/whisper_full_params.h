#pragma once
// The whisper.cpp parameters of a run (builds with the engines only).
#include <whisper.h>

#include "transcribe/internal/whisper_params.h"

namespace kavel {

// whisper.cpp's defaults for the plan's strategy, with every parameter the run relies on set
// explicitly. The result points into `plan`, which must outlive it.
whisper_full_params whisper_full_params_for(const WhisperRunPlan& plan);

}  // namespace kavel
