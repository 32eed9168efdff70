#include <algorithm>
#include <mutex>

#include "platform/audio_capture.h"
#include "platform/fake/control.h"

namespace kavel::platform {

struct InputStream {
  std::uint64_t id = 0;
};

namespace {

struct StreamRecord {
  std::uint64_t id = 0;
  fake::FakeCaptureStream seen;
  std::shared_ptr<CaptureDataCallback> on_data;
  std::shared_ptr<CaptureErrorCallback> on_error;
};

struct CaptureFake {
  std::mutex mutex;
  std::vector<fake::FakeCaptureDevice> devices;
  std::optional<std::string> enumeration_error;
  std::vector<StreamRecord> streams;  // since the last reset
  std::uint64_t next_id = 1;
};

CaptureFake& fake_state() {
  static CaptureFake state;
  return state;
}

const fake::FakeCaptureDevice* find_device(const CaptureFake& state, std::string_view id) {
  const auto found = std::ranges::find(state.devices, id, &fake::FakeCaptureDevice::name);
  return found == state.devices.end() ? nullptr : &*found;
}

StreamRecord* find_stream(CaptureFake& state, std::uint64_t id) {
  const auto found = std::ranges::find(state.streams, id, &StreamRecord::id);
  return found == state.streams.end() ? nullptr : &*found;
}

// The newest live, playing stream's record, or null; called under the lock.
StreamRecord* live_stream(CaptureFake& state) {
  for (auto it = state.streams.rbegin(); it != state.streams.rend(); ++it) {
    if (it->seen.playing && !it->seen.released) return &*it;
  }
  return nullptr;
}

}  // namespace

void InputStreamRelease::operator()(InputStream* stream) const {
  {
    auto& state = fake_state();
    std::lock_guard lock(state.mutex);
    if (auto* record = find_stream(state, stream->id)) {
      record->seen.released = true;
      record->seen.playing = false;
      record->on_data.reset();
      record->on_error.reset();
    }
  }
  delete stream;
}

std::expected<std::vector<CaptureDevice>, std::string> list_capture_devices() {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  if (state.enumeration_error) return std::unexpected(*state.enumeration_error);
  std::vector<CaptureDevice> devices;
  for (const auto& device : state.devices) devices.push_back({device.name, device.name});
  return devices;
}

std::optional<CaptureDevice> default_capture_device() {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  for (const auto& device : state.devices) {
    if (device.is_default) return CaptureDevice{device.name, device.name};
  }
  return std::nullopt;
}

std::expected<CaptureConfig, std::string> default_input_config(const CaptureDevice& device) {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  const auto* found = find_device(state, device.id);
  if (found == nullptr) return std::unexpected(std::string("The requested device is no longer available"));
  if (found->config_error) return std::unexpected(*found->config_error);
  return found->config;
}

std::expected<InputStreamHandle, std::string> build_input_stream(const CaptureDevice& device, const CaptureConfig& config,
                                                                CaptureDataCallback on_data, CaptureErrorCallback on_error) {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  const auto* found = find_device(state, device.id);
  if (found == nullptr) return std::unexpected(std::string("The requested device is no longer available"));
  if (found->build_error) return std::unexpected(*found->build_error);
  const std::uint64_t id = state.next_id++;
  state.streams.push_back({id,
                           {device.name, config, false, false},
                           std::make_shared<CaptureDataCallback>(std::move(on_data)),
                           std::make_shared<CaptureErrorCallback>(std::move(on_error))});
  return InputStreamHandle(new InputStream{id});
}

std::expected<void, std::string> play_input_stream(InputStream& stream) {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  auto* record = find_stream(state, stream.id);
  if (record == nullptr) return std::unexpected(std::string("The stream was reset by the test"));
  if (const auto* device = find_device(state, record->seen.device); device != nullptr && device->play_error) {
    return std::unexpected(*device->play_error);
  }
  record->seen.playing = true;
  return {};
}

}  // namespace kavel::platform

namespace kavel::platform::fake {

void reset_audio_capture() {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  state.devices.clear();
  state.enumeration_error.reset();
  // Handles still held by the code under test find no record and release nothing.
  state.streams.clear();
}

void set_capture_devices(std::vector<FakeCaptureDevice> devices) {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  state.devices = std::move(devices);
}

void fail_capture_enumeration(std::optional<std::string> error) {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  state.enumeration_error = std::move(error);
}

std::vector<FakeCaptureStream> capture_streams() {
  auto& state = fake_state();
  std::lock_guard lock(state.mutex);
  std::vector<FakeCaptureStream> seen;
  for (const auto& record : state.streams) seen.push_back(record.seen);
  return seen;
}

// The callbacks are called without the lock so that they may release their own stream.
bool deliver_capture_buffer(std::span<const std::byte> bytes) {
  std::shared_ptr<CaptureDataCallback> callback;
  {
    auto& state = fake_state();
    std::lock_guard lock(state.mutex);
    if (auto* record = live_stream(state)) callback = record->on_data;
  }
  if (!callback || !*callback) return false;
  (*callback)(bytes);
  return true;
}

bool raise_capture_error(CaptureError error) {
  std::shared_ptr<CaptureErrorCallback> callback;
  {
    auto& state = fake_state();
    std::lock_guard lock(state.mutex);
    if (auto* record = live_stream(state)) callback = record->on_error;
  }
  if (!callback || !*callback) return false;
  (*callback)(error);
  return true;
}

}  // namespace kavel::platform::fake
