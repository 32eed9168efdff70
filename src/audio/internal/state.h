// The capture engine's shared state: one AudioState per process, registered at start-up and
// found by every thread that starts, stops or reads a recording (the calls on it: audio/audio.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/locks.h"
#include "platform/audio_capture.h"

namespace kavel {

inline constexpr std::size_t kPrerollMaxSamples = 4'800'000;  // 300 s at 16 kHz
inline constexpr std::size_t kRecordingMaxSamples = 4'800'000;
inline constexpr std::size_t kPrerollSeedSamples = 8000;  // 500 ms at 16 kHz

// The rolling history of every 16 kHz sample the processor produced, oldest first.
struct PreRollBuffer {
  std::deque<float> ring;
  std::size_t max_len = kPrerollMaxSamples;
};

// A processor thread as the capture engine keeps it: `done` becomes ready when the thread ends
// (the threads are detached, so this is how a rebuild waits for the old one).
struct ProcessorHandle {
  std::shared_future<void> done;
  bool ended() const;
};

// The open input stream; `id` tells a stream's error notifications whether the slot still holds
// their own stream.
struct OpenStream {
  platform::InputStreamHandle handle;
  std::uint64_t id = 0;
};

// Who a recording belongs to, so that a session hands on only what it recorded itself and a new
// start never takes over a recording that an ending session has not taken yet.
struct RecordingHandover {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::uint64_t> owner_session;  // the session serial that started the recording
  bool ending = false;              // an ending session keeps the recording until it took it
};

// Per-recording settings the processor picks up before the recording's first packet.
struct RecordingStart {
  std::atomic<std::uint64_t> generation{0};  // raised by every begin_recording, before is_recording
  std::atomic<bool> auto_stop{false};        // the flag given to that begin_recording
};

struct AudioState {
  std::shared_ptr<std::atomic<bool>> is_recording = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<PoisonableMutex<PreRollBuffer>> preroll = std::make_shared<PoisonableMutex<PreRollBuffer>>();
  std::shared_ptr<PoisonableMutex<std::deque<float>>> recording = std::make_shared<PoisonableMutex<std::deque<float>>>();
  std::shared_ptr<PoisonableMutex<OpenStream>> stream = std::make_shared<PoisonableMutex<OpenStream>>();
  std::shared_ptr<PoisonableMutex<std::optional<ProcessorHandle>>> worker =
      std::make_shared<PoisonableMutex<std::optional<ProcessorHandle>>>();
  std::shared_ptr<PoisonableMutex<std::optional<std::string>>> device_name =
      std::make_shared<PoisonableMutex<std::optional<std::string>>>();
  std::shared_ptr<RecordingStart> recording_start = std::make_shared<RecordingStart>();
  std::shared_ptr<RecordingHandover> handover = std::make_shared<RecordingHandover>();
};

// The last min(length, 8000) samples of the ring, oldest first. The caller holds the lock.
std::vector<float> copy_preroll_tail(const PreRollBuffer& preroll);

// What capture asks of the sessions above it, through the handle set-up filled
// (init_capture_app_handle): an auto-stop ends the running session; a microphone lost during a
// recording tells that recording's session (the overlay's notice). Without a handle, an auto-stop
// only logs and a loss only sends "audio-device-disconnected".
void run_session_end_action();
void run_device_lost_action();

}  // namespace kavel
