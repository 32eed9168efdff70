#pragma once
// Audio capture: one warm input stream per process (PulseAudio on this platform), a processor
// thread that resamples to 16 kHz mono into a pre-roll ring, recordings switched on and off
// over it, the voice-activity analysis of a finished recording, and WAV files.
//
//   AudioState& audio = register_audio_state();                 // once, at start-up
//   ensure_warm_stream(audio, mic);                             // pre-warm
//   begin_recording(audio, mic, auto_stop, session_serial);     // a session's recording
//   finalize_recording(audio);  take_recorded_samples(audio);
//   init_capture_app_handle({...});                             // the sessions' side, at set-up
//
// Log target "kavel_lib::audio".
#include "audio/internal/analysis.h"
#include "audio/internal/capture.h"
#include "audio/internal/recording.h"
#include "audio/internal/resampler.h"
#include "audio/internal/state.h"
#include "audio/internal/wav.h"
