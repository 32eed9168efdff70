// The warm input stream: opened once and kept between dictations, rebuilt only for another
// device or after the stream was lost. Its data callback converts each buffer to floats and
// offers it to the processor thread (audio/internal/processor.h) through a bounded frame channel.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/internal/state.h"
#include "core/channel.h"
#include "platform/audio_capture.h"

namespace kavel {

inline constexpr std::size_t kFrameChannelCapacity = 1024;

using FrameSender = Sender<std::vector<float>>;
using FrameReceiver = Receiver<std::vector<float>>;

// Buffers the frame channel refused since the process started, over all streams.
extern std::atomic<std::uint64_t> DROPPED_FRAME_COUNT;

// One captured buffer of `format` as floats, still interleaved (a trailing partial sample is
// ignored). Fails for the formats capture does not accept.
std::expected<std::vector<float>, std::string> convert_capture_buffer(platform::CaptureSampleFormat format,
                                                                      std::span<const std::byte> raw);
bool capture_format_accepted(platform::CaptureSampleFormat format);

// The data callback's work: convert, offer without waiting, count and warn on a refusal.
void on_capture_data(platform::CaptureSampleFormat format, const FrameSender& frames, std::span<const std::byte> raw);

// What a stream's error notification is given.
struct CaptureErrorContext {
  std::shared_ptr<std::atomic<bool>> is_recording;
  std::shared_ptr<PoisonableMutex<OpenStream>> stream;
  std::uint64_t stream_id = 0;
};

// A lost device releases the stream (so the next start rebuilds); only during a recording does
// it also tell the front end. Any other error is a passing glitch.
void on_capture_stream_error(const CaptureErrorContext& context, const platform::CaptureError& error);

}  // namespace kavel
