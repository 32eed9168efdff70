#include "audio/internal/capture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "audio/internal/processor.h"
#include "core/json.h"
#include "core/log.h"
#include "core/unicode.h"
#include "platform/shell.h"

namespace kavel {

std::atomic<std::uint64_t> DROPPED_FRAME_COUNT{0};

namespace {

using platform::CaptureSampleFormat;

template <class T, class Convert>
std::vector<float> convert_samples(std::span<const std::byte> raw, Convert convert) {
  std::vector<float> out(raw.size() / sizeof(T));
  for (std::size_t i = 0; i < out.size(); ++i) {
    T x;
    std::memcpy(&x, raw.data() + i * sizeof(T), sizeof(T));
    out[i] = convert(x);
  }
  return out;
}

std::atomic<std::uint64_t> next_stream_id{1};

bool same_name(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// The reuse test: an open stream whose processor still runs, opened for exactly this name.
bool can_reuse(AudioState& audio, const std::optional<std::string>& requested) {
  {
    auto stream = audio.stream->lock();
    if (!stream || !(*stream)->handle) return false;
  }
  {
    auto worker = audio.worker->lock();
    if (!worker || !**worker || (**worker)->ended()) return false;
  }
  auto name = audio.device_name->lock();
  return name && same_name(**name, requested);
}

// Takes the stream out of its slot; the caller drops it after the slot's lock is released, since
// releasing may wait for the capture thread, which itself may be waiting for that lock.
OpenStream take_stream(AudioState& audio) {
  OpenStream taken;
  if (auto stream = audio.stream->lock()) std::swap(taken, **stream);
  return taken;
}

void tear_down(AudioState& audio) {
  { auto old = take_stream(audio); }
  if (auto worker = audio.worker->lock()) {
    if (**worker) (**worker)->done.wait();
    worker->operator*().reset();
  }
  if (auto name = audio.device_name->lock()) name->operator*().reset();
}

std::expected<platform::CaptureDevice, std::string> choose_device(const std::optional<std::string>& requested) {
  if (requested && !trim(*requested).empty()) {
    auto devices = platform::list_capture_devices();
    if (!devices) return std::unexpected(fmt::format("Error querying devices: {}", devices.error()));
    const auto found = std::ranges::find(*devices, *requested, &platform::CaptureDevice::name);
    if (found != devices->end()) return *found;
    log_warn(kAudioLogTarget, fmt::format("Requested device '{}' not found; falling back to default", *requested));
    if (auto fallback = platform::default_capture_device()) return *fallback;
    return std::unexpected(std::string("No default audio input device available"));
  }
  if (auto device = platform::default_capture_device()) return *device;
  return std::unexpected(std::string("No default input device available"));
}

// Steps 4 to 13 of opening: a playing stream stored in the slots, and the processor's channel end.
std::expected<void, std::string> open_stream(AudioState& audio, const std::optional<std::string>& requested) {
  auto device = choose_device(requested);
  if (!device) return std::unexpected(device.error());
  log_info(kAudioLogTarget, "Selected audio capture device", {{"device", device->name}});

  auto config = platform::default_input_config(*device);
  if (!config) return std::unexpected(fmt::format("Failed to get default input config: {}", config.error()));
  const auto format = config->format;
  log_info(kAudioLogTarget, "Initialized device audio configuration",
           {{"sample_rate", std::to_string(config->sample_rate)},
            {"channels", std::to_string(config->channels)},
            {"sample_format", std::string(platform::capture_format_name(format))}});

  auto [frames, receiver] = make_bounded_channel<std::vector<float>>(kFrameChannelCapacity);
  const std::uint64_t id = next_stream_id.fetch_add(1);
  CaptureErrorContext error_context{audio.is_recording, audio.stream, id};
  if (!capture_format_accepted(format)) {
    return std::unexpected(fmt::format("Unsupported microphone sample format: {}", platform::capture_format_name(format)));
  }
  auto stream = platform::build_input_stream(
      *device, *config,
      [format, frames = std::move(frames)](std::span<const std::byte> raw) { on_capture_data(format, frames, raw); },
      [error_context](const platform::CaptureError& error) { on_capture_stream_error(error_context, error); });
  if (!stream) return std::unexpected(fmt::format("Failed to build input stream: {}", stream.error()));
  if (auto played = platform::play_input_stream(**stream); !played) {
    return std::unexpected(fmt::format("Failed to play input stream: {}", played.error()));
  }
  log_info(kAudioLogTarget, "Audio capture stream playing successfully");

  // A slot that cannot be written drops the new stream at once; its processor then ends.
  OpenStream replaced{std::move(*stream), id};
  if (auto slot = audio.stream->lock()) std::swap(replaced, **slot);
  replaced = OpenStream{};
  if (auto name = audio.device_name->lock()) **name = requested;

  auto processor = start_audio_processor({std::move(receiver), audio.is_recording, audio.preroll, audio.recording,
                                          audio.recording_start, config->channels, config->sample_rate});
  if (processor) {
    if (auto worker = audio.worker->lock()) **worker = std::move(*processor);
  }
  return {};
}

}  // namespace

bool capture_format_accepted(CaptureSampleFormat format) {
  switch (format) {
    case CaptureSampleFormat::I8:
    case CaptureSampleFormat::I16:
    case CaptureSampleFormat::I32:
    case CaptureSampleFormat::U8:
    case CaptureSampleFormat::U16:
    case CaptureSampleFormat::U32:
    case CaptureSampleFormat::F32: return true;
    default: return false;
  }
}

std::expected<std::vector<float>, std::string> convert_capture_buffer(CaptureSampleFormat format,
                                                                      std::span<const std::byte> raw) {
  switch (format) {
    case CaptureSampleFormat::I8:
      return convert_samples<std::int8_t>(raw, [](std::int8_t x) { return static_cast<float>(x) * 0x1p-7f; });
    case CaptureSampleFormat::I16:
      return convert_samples<std::int16_t>(raw, [](std::int16_t x) { return static_cast<float>(x) * 0x1p-15f; });
    case CaptureSampleFormat::I32:
      return convert_samples<std::int32_t>(raw, [](std::int32_t x) { return static_cast<float>(x) * 0x1p-31f; });
    case CaptureSampleFormat::U8:
      return convert_samples<std::uint8_t>(raw, [](std::uint8_t x) { return (static_cast<float>(x) - 128.0f) * 0x1p-7f; });
    case CaptureSampleFormat::U16:
      return convert_samples<std::uint16_t>(raw,
                                            [](std::uint16_t x) { return (static_cast<float>(x) - 32768.0f) * 0x1p-15f; });
    case CaptureSampleFormat::U32:
      return convert_samples<std::uint32_t>(raw, [](std::uint32_t x) {
        return static_cast<float>((static_cast<double>(x) - 2147483648.0) * 0x1p-31);
      });
    case CaptureSampleFormat::F32: return convert_samples<float>(raw, [](float x) { return x; });
    default:
      return std::unexpected(fmt::format("Unsupported microphone sample format: {}", platform::capture_format_name(format)));
  }
}

void on_capture_data(CaptureSampleFormat format, const FrameSender& frames, std::span<const std::byte> raw) {
  auto samples = convert_capture_buffer(format, raw);
  if (samples && frames.try_send(std::move(*samples))) return;
  const std::uint64_t drops = DROPPED_FRAME_COUNT.fetch_add(1) + 1;
  if ((drops - 1) % 50 == 0) {
    log_warn(kAudioLogTarget, "Audio capture: channel buffer full, dropped raw audio frame",
             {{"drops", std::to_string(drops)}});
  }
}

std::expected<void, std::string> ensure_warm_stream(AudioState& audio, const std::optional<std::string>& device_name) {
  if (can_reuse(audio, device_name)) return {};
  tear_down(audio);
  log_info(kAudioLogTarget, "Initializing persistent warm background stream",
           {{"device_name", device_name.value_or("None")}});
  auto opened = open_stream(audio, device_name);
  if (!opened) audio.is_recording->store(false);
  return opened;
}

void on_capture_stream_error(const CaptureErrorContext& context, const platform::CaptureError& error) {
  const std::string diagnostic = platform::capture_error_diagnostic(error);
  if (diagnostic.find("DeviceNotAvailable") == std::string::npos) {
    log_warn(kAudioLogTarget, "Transient audio buffer glitch (continuing capture)", {{"err", diagnostic}});
    return;
  }
  log_error(kAudioLogTarget, "Microphone disconnected mid-recording", {{"err", diagnostic}});
  // A lost stream is released whether or not a recording runs: kept, every later start would
  // reuse a stream that delivers nothing. Releasing from inside its own notification is allowed.
  OpenStream lost;
  if (auto slot = context.stream->lock(); slot && (*slot)->id == context.stream_id) std::swap(lost, **slot);
  lost = OpenStream{};
  if (!context.is_recording->exchange(false)) return;
  (void)platform::emit_event("audio-device-disconnected", to_json_compact(nlohmann::ordered_json(error.message)));
  run_device_lost_action();
}

std::optional<std::string> default_input_device_name() {
  auto device = platform::default_capture_device();
  if (!device) return std::nullopt;
  return device->name;
}

}  // namespace kavel
