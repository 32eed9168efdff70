#pragma once
// The speech engines: local Whisper (whisper.cpp) with its model cache, idle unloading and
// long-recording split, the cloud and ONNX routes, the engine preferences and their commands.
//
//   auto text = transcribe_job_samples(samples, model_path, model_name, language, engine);
//   spawn_named("kavel-whisper-idle-watcher", model_idle_watcher_loop);
//   unload_whisper_model();                    // a suspend, a model change
//   install_engine_log_routing();              // once at start-up: whisper.cpp's log to ours
//
// The job queue and the worker that calls the engines are the dictation module's. Log target
// "kavel_lib::transcribe".
#include "transcribe/internal/commands.h"
#include "transcribe/internal/engine_log.h"
#include "transcribe/internal/engine_route.h"
#include "transcribe/internal/engine_settings.h"
#include "transcribe/internal/idle.h"
#include "transcribe/internal/unload.h"
#include "transcribe/internal/whisper_engine.h"
