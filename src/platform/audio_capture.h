#pragma once
// Microphone capture: the capture devices, the default one, a device's own input format, and an
// input stream that hands every captured buffer (raw, interleaved, in the device's format) to a
// data callback and reports stream failures to an error callback. Both callbacks run on the
// capture layer's own thread. Releasing a stream (dropping its handle) stops capture and frees
// both callbacks without waiting, so it may be done from inside either callback.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::platform {

enum class CaptureSampleFormat { I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64 };

// "I8", "I16", ... "F64".
inline std::string_view capture_format_name(CaptureSampleFormat format) {
  constexpr std::string_view names[] = {"I8", "I16", "I24", "I32", "I64", "U8", "U16", "U24", "U32", "U64", "F32", "F64"};
  return names[static_cast<std::size_t>(format)];
}

struct CaptureDevice {
  std::string name;  // what the user sees and what the saved microphone choice stores
  std::string id;    // the layer's own handle of the device
};

struct CaptureConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  CaptureSampleFormat format = CaptureSampleFormat::F32;
};

enum class CaptureErrorKind { DeviceNotAvailable, Other };

struct CaptureError {
  CaptureErrorKind kind = CaptureErrorKind::Other;
  std::string message;
};

// The diagnostic form names the kind ("DeviceNotAvailable { ... }"); the message is the display
// form.
inline std::string capture_error_diagnostic(const CaptureError& error) {
  const std::string_view kind = error.kind == CaptureErrorKind::DeviceNotAvailable ? "DeviceNotAvailable" : "BackendSpecific";
  return std::string(kind) + " { message: \"" + error.message + "\" }";
}

using CaptureDataCallback = std::function<void(std::span<const std::byte> interleaved)>;
using CaptureErrorCallback = std::function<void(const CaptureError& error)>;

struct InputStream;
struct InputStreamRelease {
  void operator()(InputStream* stream) const;
};
using InputStreamHandle = std::unique_ptr<InputStream, InputStreamRelease>;

// Capture devices in the layer's order (monitors of outputs are not capture devices).
std::expected<std::vector<CaptureDevice>, std::string> list_capture_devices();
std::optional<CaptureDevice> default_capture_device();
// The device's own format: rate, channels and sample format, so that nothing is converted.
std::expected<CaptureConfig, std::string> default_input_config(const CaptureDevice& device);
// Builds a stream in `config` on `device`; nothing is delivered before play_input_stream.
std::expected<InputStreamHandle, std::string> build_input_stream(const CaptureDevice& device, const CaptureConfig& config,
                                                                CaptureDataCallback on_data, CaptureErrorCallback on_error);
std::expected<void, std::string> play_input_stream(InputStream& stream);

}  // namespace kavel::platform
