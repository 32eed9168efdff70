// Capture over PulseAudio: one threaded main loop and context for the process (never on the GTK
// loop; callers wait for it). Streams record in the source's own sample spec and channel map,
// so nothing is converted, and with PA_STREAM_DONT_MOVE, so a source that goes away fails the
// stream (reported as DeviceNotAvailable) instead of moving it silently to another source.
#include <pulse/pulseaudio.h>

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/audio_capture.h"

namespace kavel::platform {
namespace {

constexpr double kFragmentSeconds = 0.010;  // the server's default (~2 s) is far too coarse

struct Pulse {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
};

std::mutex pulse_mutex;  // guards the connection's creation and replacement
Pulse pulse;

// Holds the main loop's lock unless the caller already runs on the loop's thread.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop), held_(!pa_threaded_mainloop_in_thread(loop)) {
    if (held_) pa_threaded_mainloop_lock(loop_);
  }
  ~LoopLock() {
    if (held_) pa_threaded_mainloop_unlock(loop_);
  }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
  bool held_;
};

void on_context_state(pa_context*, void*) { pa_threaded_mainloop_signal(pulse.loop, 0); }

void disconnect() {
  if (pulse.loop == nullptr) return;
  pa_threaded_mainloop_stop(pulse.loop);
  if (pulse.context != nullptr) {
    pa_context_disconnect(pulse.context);
    pa_context_unref(pulse.context);
  }
  pa_threaded_mainloop_free(pulse.loop);
  pulse = {};
}

// The live connection, made (again) when there is none or the server was lost.
std::expected<Pulse, std::string> connection() {
  std::lock_guard guard(pulse_mutex);
  if (pulse.loop != nullptr) {
    pa_threaded_mainloop_lock(pulse.loop);
    const bool ready = pa_context_get_state(pulse.context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(pulse.loop);
    if (ready) return pulse;
    // The server was lost. Streams built on the old loop may still be released through it, so
    // that loop is left as it is and a new one is made.
    pulse = {};
  }
  pulse.loop = pa_threaded_mainloop_new();
  pulse.context = pa_context_new(pa_threaded_mainloop_get_api(pulse.loop), "Kavel");
  pa_context_set_state_callback(pulse.context, on_context_state, nullptr);
  pa_threaded_mainloop_lock(pulse.loop);
  bool ready = false;
  if (pa_threaded_mainloop_start(pulse.loop) >= 0 &&
      pa_context_connect(pulse.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    for (;;) {
      const auto state = pa_context_get_state(pulse.context);
      if (state == PA_CONTEXT_READY) ready = true;
      if (!PA_CONTEXT_IS_GOOD(state) || state == PA_CONTEXT_READY) break;
      pa_threaded_mainloop_wait(pulse.loop);
    }
  }
  const std::string error = pa_strerror(pa_context_errno(pulse.context));
  pa_threaded_mainloop_unlock(pulse.loop);
  if (ready) return pulse;
  disconnect();
  return std::unexpected(fmt::format("Cannot connect to the sound server: {}", error));
}

// Runs `start` (which issues one operation) and waits for it under the loop's lock.
template <class Start>
void run_operation(const Pulse& p, Start start) {
  pa_threaded_mainloop_lock(p.loop);
  if (pa_operation* op = start(p.context)) {
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(p.loop);
    pa_operation_unref(op);
  }
  pa_threaded_mainloop_unlock(p.loop);
}

struct SourceInfo {
  std::string name;
  std::string description;
  pa_sample_spec spec{};
  pa_channel_map map{};
  bool monitor = false;
};

struct SourceQuery {
  std::vector<SourceInfo> sources;
};

void on_source_info(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* query = static_cast<SourceQuery*>(userdata);
  if (eol == 0 && info != nullptr) {
    query->sources.push_back({info->name, info->description != nullptr ? info->description : info->name,
                              info->sample_spec, info->channel_map, info->monitor_of_sink != PA_INVALID_INDEX});
  }
  pa_threaded_mainloop_signal(pulse.loop, 0);
}

std::expected<std::optional<SourceInfo>, std::string> source_by_name(const std::string& name) {
  auto p = connection();
  if (!p) return std::unexpected(p.error());
  SourceQuery query;
  run_operation(*p, [&](pa_context* c) { return pa_context_get_source_info_by_name(c, name.c_str(), on_source_info, &query); });
  if (query.sources.empty()) return std::optional<SourceInfo>{};
  return query.sources.front();
}

std::optional<CaptureSampleFormat> format_of(pa_sample_format_t format) {
  switch (format) {
    case PA_SAMPLE_U8: return CaptureSampleFormat::U8;
    case PA_SAMPLE_S16LE: return CaptureSampleFormat::I16;
    case PA_SAMPLE_S32LE: return CaptureSampleFormat::I32;
    case PA_SAMPLE_FLOAT32LE: return CaptureSampleFormat::F32;
    case PA_SAMPLE_S24LE: return CaptureSampleFormat::I24;
    default: return std::nullopt;  // big-endian, companded or padded formats would need converting
  }
}

}  // namespace

// What one stream's PulseAudio callbacks reach. Kept alive by a local copy during every callback,
// so the stream may be released from inside one.
struct InputStream {
  std::shared_ptr<struct StreamShared> shared;
};

struct StreamShared {
  pa_threaded_mainloop* loop = nullptr;
  pa_stream* stream = nullptr;
  CaptureDataCallback on_data;
  CaptureErrorCallback on_error;
  std::atomic<bool> released{false};
  std::weak_ptr<StreamShared> self;
};

namespace {

void on_stream_read(pa_stream* s, std::size_t, void* userdata) {
  auto shared = static_cast<StreamShared*>(userdata)->self.lock();
  if (!shared) return;
  const void* data = nullptr;
  std::size_t bytes = 0;
  while (!shared->released && pa_stream_readable_size(s) > 0) {
    if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
    if (data == nullptr) {
      // A hole: the server lost data. Capture goes on.
      if (shared->on_error) shared->on_error({CaptureErrorKind::Other, fmt::format("{} bytes missing in the capture stream", bytes)});
    } else if (shared->on_data) {
      shared->on_data(std::span(static_cast<const std::byte*>(data), bytes));
    }
    if (!shared->released) pa_stream_drop(s);
  }
}

void on_stream_state(pa_stream* s, void* userdata) {
  auto shared = static_cast<StreamShared*>(userdata)->self.lock();
  if (!shared) return;
  pa_threaded_mainloop_signal(shared->loop, 0);
  if (shared->released || pa_stream_get_state(s) != PA_STREAM_FAILED) return;
  const std::string reason = pa_strerror(pa_context_errno(pa_stream_get_context(s)));
  if (shared->on_error) shared->on_error({CaptureErrorKind::DeviceNotAvailable, reason});
}

void on_success(pa_stream*, int, void* userdata) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0); }

}  // namespace

void InputStreamRelease::operator()(InputStream* handle) const {
  auto shared = std::move(handle->shared);
  delete handle;
  if (!shared || shared->stream == nullptr) return;
  LoopLock lock(shared->loop);
  shared->released = true;
  pa_stream_set_read_callback(shared->stream, nullptr, nullptr);
  pa_stream_set_state_callback(shared->stream, nullptr, nullptr);
  pa_stream_disconnect(shared->stream);
  pa_stream_unref(shared->stream);
  shared->stream = nullptr;
  // The callbacks go with the last copy of `shared`: here, or when a running callback returns.
}

std::expected<std::vector<CaptureDevice>, std::string> list_capture_devices() {
  auto p = connection();
  if (!p) return std::unexpected(p.error());
  SourceQuery query;
  run_operation(*p, [&](pa_context* c) { return pa_context_get_source_info_list(c, on_source_info, &query); });
  std::vector<CaptureDevice> devices;
  for (const auto& source : query.sources) {
    if (!source.monitor) devices.push_back({source.description, source.name});
  }
  return devices;
}

std::optional<CaptureDevice> default_capture_device() {
  auto p = connection();
  if (!p) return std::nullopt;
  std::string name;
  run_operation(*p, [&](pa_context* c) {
    return pa_context_get_server_info(
        c,
        [](pa_context*, const pa_server_info* info, void* userdata) {
          if (info != nullptr && info->default_source_name != nullptr) *static_cast<std::string*>(userdata) = info->default_source_name;
          pa_threaded_mainloop_signal(pulse.loop, 0);
        },
        &name);
  });
  if (name.empty()) return std::nullopt;
  auto source = source_by_name(name);
  if (!source || !*source) return std::nullopt;
  return CaptureDevice{(*source)->description, (*source)->name};
}

std::expected<CaptureConfig, std::string> default_input_config(const CaptureDevice& device) {
  auto source = source_by_name(device.id);
  if (!source) return std::unexpected(source.error());
  if (!*source) return std::unexpected(fmt::format("The source {} no longer exists", device.id));
  const auto format = format_of((*source)->spec.format);
  if (!format) {
    return std::unexpected(fmt::format("The source's sample format {} cannot be captured unconverted",
                                       pa_sample_format_to_string((*source)->spec.format)));
  }
  return CaptureConfig{(*source)->spec.rate, (*source)->spec.channels, *format};
}

std::expected<InputStreamHandle, std::string> build_input_stream(const CaptureDevice& device, const CaptureConfig& config,
                                                                CaptureDataCallback on_data, CaptureErrorCallback on_error) {
  auto source = source_by_name(device.id);
  if (!source) return std::unexpected(source.error());
  if (!*source) return std::unexpected(fmt::format("The source {} no longer exists", device.id));
  if (const auto format = format_of((*source)->spec.format);
      !format || *format != config.format || (*source)->spec.rate != config.sample_rate ||
      (*source)->spec.channels != config.channels) {
    return std::unexpected(std::string("The source's format changed since it was read"));
  }
  auto p = connection();
  if (!p) return std::unexpected(p.error());

  auto shared = std::make_shared<StreamShared>();
  shared->loop = p->loop;
  shared->on_data = std::move(on_data);
  shared->on_error = std::move(on_error);
  shared->self = shared;
  InputStreamHandle handle(new InputStream{shared});

  LoopLock lock(p->loop);
  const pa_sample_spec spec = (*source)->spec;
  shared->stream = pa_stream_new(p->context, "Dictation", &spec, &(*source)->map);
  if (shared->stream == nullptr) return std::unexpected(std::string(pa_strerror(pa_context_errno(p->context))));
  pa_stream_set_read_callback(shared->stream, on_stream_read, shared.get());
  pa_stream_set_state_callback(shared->stream, on_stream_state, shared.get());
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(kFragmentSeconds * 1e6), &spec));
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
  if (pa_stream_connect_record(shared->stream, device.id.c_str(), &attr, flags) < 0) {
    return std::unexpected(std::string(pa_strerror(pa_context_errno(p->context))));
  }
  for (;;) {
    const auto state = pa_stream_get_state(shared->stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return std::unexpected(std::string(pa_strerror(pa_context_errno(p->context))));
    pa_threaded_mainloop_wait(p->loop);
  }
  return handle;
}

std::expected<void, std::string> play_input_stream(InputStream& stream) {
  auto& shared = *stream.shared;
  LoopLock lock(shared.loop);
  if (shared.stream == nullptr || pa_stream_get_state(shared.stream) != PA_STREAM_READY) {
    return std::unexpected(std::string("The stream is not ready"));
  }
  pa_operation* op = pa_stream_cork(shared.stream, 0, on_success, shared.loop);
  if (op == nullptr) return std::unexpected(std::string(pa_strerror(pa_context_errno(pa_stream_get_context(shared.stream)))));
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(shared.loop);
  pa_operation_unref(op);
  return {};
}

}  // namespace kavel::platform
