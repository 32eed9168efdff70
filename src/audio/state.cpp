#include "audio/internal/state.h"

#include <chrono>

#include "core/once_slot.h"

namespace kavel {

namespace {

OnceSlot<AudioState>& audio_slot() {
  static OnceSlot<AudioState> slot;
  return slot;
}

OnceSlot<CaptureAppHandle>& capture_app_handle_slot() {
  static auto* slot = new OnceSlot<CaptureAppHandle>();
  return *slot;
}

}  // namespace

bool ProcessorHandle::ended() const {
  return !done.valid() || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

AudioState& register_audio_state() {
  audio_slot().set(AudioState{});
  return *audio_slot().get();
}

AudioState* find_audio_state() { return audio_slot().get(); }

bool audio_state_registered() { return find_audio_state() != nullptr; }

std::vector<float> copy_preroll_tail(const PreRollBuffer& preroll) {
  const std::size_t n = std::min(preroll.ring.size(), kPrerollSeedSamples);
  return std::vector<float>(preroll.ring.end() - static_cast<std::ptrdiff_t>(n), preroll.ring.end());
}

bool init_capture_app_handle(const CaptureAppHandle& handle) { return capture_app_handle_slot().set(handle); }

void run_session_end_action() {
  const CaptureAppHandle* handle = capture_app_handle_slot().get();
  if (handle != nullptr && handle->end_session != nullptr) handle->end_session();
}

void run_device_lost_action() {
  const CaptureAppHandle* handle = capture_app_handle_slot().get();
  if (handle != nullptr && handle->device_lost != nullptr) handle->device_lost();
}

}  // namespace kavel
