#pragma once
// Local speech recognition with whisper.cpp. One model is loaded lazily into a process-wide
// slot and shared by every run; each run decodes on a state lent to it alone, so runs from
// several threads proceed together.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/locks.h"
#include "transcribe/transcribe.h"

struct whisper_context;
struct whisper_state;

namespace kavel {

// A loaded model with the decoding states its runs gave back; all freed, states first, when the
// last reference (the slot's or a run's) goes.
struct WhisperModel {
  explicit WhisperModel(whisper_context* context) : ctx(context) {}
  ~WhisperModel();
  WhisperModel(const WhisperModel&) = delete;
  WhisperModel& operator=(const WhisperModel&) = delete;

  whisper_context* ctx;
  // A state keeps its buffers from run to run: a fresh one would fault them in again inside
  // every recognition. One state per thread that recognises at a time, so a handful at most.
  std::mutex idle_states_mutex;
  std::vector<whisper_state*> idle_states;
};
using WhisperModelHandle = std::shared_ptr<WhisperModel>;

// Gives a lent state back to its model. The lease's model reference keeps both alive while the
// state is lent and goes with the return, so a model unloaded meanwhile is freed right then.
struct ReturnDecodingState {
  WhisperModelHandle model;
  void operator()(whisper_state* state);
};
using DecodingState = std::unique_ptr<whisper_state, ReturnDecodingState>;

// A decoding state of `model` that no other run holds: one an earlier run gave back, else a new
// one; null when whisper.cpp cannot make one.
DecodingState borrow_decoding_state(const WhisperModelHandle& model);

// Decoding states that exist in the process, lent or idle.
std::size_t whisper_decoding_states_alive();

// The loaded model, if any. Lock order: WHISPER_CONTEXT before WHISPER_LAST_USED and before the
// settings lock.
extern PoisonableMutex<WhisperModelHandle> WHISPER_CONTEXT;
// When a run last found or loaded the model; none after an unload.
extern PoisonableMutex<std::optional<MonoClock::time_point>> WHISPER_LAST_USED;

// A context from a model file with flash attention and token-level alignment off, GPU device 0.
// Fails with "Failed to create a new whisper context." when whisper.cpp refuses the file.
std::expected<WhisperModelHandle, std::string> create_whisper_context(const std::string& model_path_utf8, bool use_gpu);

}  // namespace kavel
