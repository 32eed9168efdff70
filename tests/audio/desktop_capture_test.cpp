// The PulseAudio capture layer on pipe sources loaded with pactl, inside the desktop session.
// module-pipe-source creates its FIFO and passes data as fast as it is written, so writes are
// paced in 10 ms blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "audio/internal/capture.h"
#include "audio/internal/processor.h"
#include "audio/internal/recording.h"
#include "audio/internal/state.h"
#include "audio_fixture.h"
#include "platform/audio_capture.h"

namespace kavel {
namespace {

using platform::CaptureSampleFormat;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// One pipe source for the length of a test, named and described `name`.
class PipeSource {
 public:
  PipeSource(std::string name, std::string_view format, int rate, int channels)
      : name_(std::move(name)), fifo_(std::filesystem::temp_directory_path() / fmt::format("{}-{}.fifo", name_, ::getpid())) {
    std::filesystem::remove(fifo_);
    module_ = run(fmt::format(
        "pactl load-module module-pipe-source source_name={0} file={1} format={2} rate={3} channels={4} "
        "source_properties=device.description={0}",
        name_, fifo_.string(), format, rate, channels));
  }
  ~PipeSource() {
    close_writer();
    unload();
    std::filesystem::remove(fifo_);
  }
  bool loaded() const { return !module_.empty(); }
  void unload() {
    if (!module_.empty()) run("pactl unload-module " + module_);
    module_.clear();
  }
  // While a writer holds the FIFO open the source waits for data instead of posting silence, so
  // a stream started afterwards receives exactly what is written.
  void open_writer() {
    if (fd_ < 0) fd_ = ::open(fifo_.c_str(), O_WRONLY);
  }
  // Writes `bytes` in blocks of `block` bytes, one every 10 ms.
  void write_paced(std::span<const std::byte> bytes, std::size_t block) {
    open_writer();
    ASSERT_GE(fd_, 0);
    for (std::size_t at = 0; at < bytes.size(); at += block) {
      const std::size_t n = std::min(block, bytes.size() - at);
      ASSERT_EQ(::write(fd_, bytes.data() + at, n), static_cast<ssize_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void close_writer() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::filesystem::path fifo_;
  std::string module_;
  int fd_ = -1;
};

using test_support::close_engine;

class DesktopCapture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }
};

std::optional<platform::CaptureDevice> device_named(const std::string& name) {
  auto devices = platform::list_capture_devices();
  if (!devices) return std::nullopt;
  for (const auto& device : *devices) {
    if (device.name == name) return device;
  }
  return std::nullopt;
}

std::vector<std::byte> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), {});
  const auto bytes = std::as_bytes(std::span(chars));
  return {bytes.begin(), bytes.end()};
}

std::vector<float> read_floats(const std::filesystem::path& path) {
  const auto bytes = read_bytes(path);
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// The signal-to-noise ratio in dB of `actual` against `reference`, the reference shifted by
// `lag` samples, over the samples both have.
double snr_db(const std::vector<float>& actual, const std::vector<float>& reference, int lag) {
  double signal = 0.0;
  double noise = 0.0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const auto j = static_cast<std::ptrdiff_t>(i) - lag;
    if (j < 0 || j >= static_cast<std::ptrdiff_t>(reference.size())) continue;
    const double r = reference[static_cast<std::size_t>(j)];
    signal += r * r;
    noise += (actual[i] - r) * (actual[i] - r);
  }
  return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

template <class T>
std::vector<std::byte> pattern_bytes(std::size_t samples, T (*make)(std::size_t)) {
  std::vector<T> values(samples);
  for (std::size_t i = 0; i < samples; ++i) values[i] = make(i);
  const auto bytes = std::as_bytes(std::span(values));
  return {bytes.begin(), bytes.end()};
}

TEST_F(DesktopCapture, BuffersArriveBitExactAndInOrder) {
  struct Case {
    std::string name;
    const char* format;
    int rate;
    int channels;
    CaptureSampleFormat expected;
    std::vector<std::byte> bytes;  // one second, starting with a marker the silence cannot be
    std::size_t block;             // 10 ms
  };
  const Case cases[] = {
      {"kavel_s16", "s16le", 48000, 2, CaptureSampleFormat::I16,
       pattern_bytes<std::int16_t>(96000, [](std::size_t i) { return static_cast<std::int16_t>(i == 0 ? 12345 : (i * 7919) % 65536 - 32768); }),
       1920},
      {"kavel_f32", "float32le", 44100, 1, CaptureSampleFormat::F32,
       pattern_bytes<float>(44100, [](std::size_t i) { return i == 0 ? 0.75f : static_cast<float>((i * 7919) % 2000) / 1000.0f - 1.0f; }),
       1764},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PipeSource source(c.name, c.format, c.rate, c.channels);
    ASSERT_TRUE(source.loaded());
    const auto device = device_named(c.name);
    ASSERT_TRUE(device.has_value());
    const auto config = platform::default_input_config(*device);
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->sample_rate, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(config->channels, c.channels);
    EXPECT_EQ(config->format, c.expected);

    std::mutex mutex;
    std::vector<std::byte> received;
    auto stream = platform::build_input_stream(
        *device, *config,
        [&](std::span<const std::byte> raw) {
          std::lock_guard lock(mutex);
          received.insert(received.end(), raw.begin(), raw.end());
        },
        [](const platform::CaptureError&) {});
    ASSERT_TRUE(stream.has_value()) << stream.error();
    ASSERT_TRUE(platform::play_input_stream(**stream));
    source.write_paced(c.bytes, c.block);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stream->reset();

    std::lock_guard lock(mutex);
    // Silence may come before the writer connected; from the marker on, everything is ours.
    const auto start = std::search(received.begin(), received.end(), c.bytes.begin(), c.bytes.begin() + 4);
    ASSERT_NE(start, received.end());
    ASSERT_GE(static_cast<std::size_t>(received.end() - start), c.bytes.size());
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), start));
  }
}

// Speech band-limited to 8 kHz through the whole path, from the pipe to the pre-roll ring,
// against the same steps done by sox: channel mean, the DC filter, its best resampler.
TEST_F(DesktopCapture, SpeechReachesThePrerollRingAsSoxWouldConvertIt) {
  struct Case {
    std::string name;
    const char* format;  // the source's and sox's sample format
    const char* sox_encoding;
    std::size_t sample_bytes;
    int rate;
    int channels;
    const char* mean;  // sox's channel mean
  };
  const Case cases[] = {
      {"kavel_speech_s16", "s16le", "-e signed-integer -b 16", 2, 48000, 2, "remix 1v0.5,2v0.5"},
      {"kavel_speech_f32", "float32le", "-e floating-point -b 32", 4, 44100, 1, ""},
  };
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("kavel-speech-path-{}", ::getpid());
  std::filesystem::create_directories(folder);
  const auto spoken = folder / "espeak.wav";
  ASSERT_EQ(std::system(fmt::format("espeak-ng -w '{}' 'Seven silver swans swam silently past the harbour lights'",
                                    spoken.string())
                            .c_str()),
            0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At 16 kHz first, so nothing lies above 8 kHz; then the device's rate and channels.
    const auto device_raw = folder / (c.name + ".raw");
    const auto reference_raw = folder / (c.name + ".ref.f32");
    const std::string raw_spec = fmt::format("-t raw -r {} {} -c {}", c.rate, c.sox_encoding, c.channels);
    ASSERT_EQ(std::system(fmt::format("sox -V1 '{}' -r 16000 -t wav - gain -3 | sox -V1 - {} '{}' rate {}", spoken.string(),
                                      raw_spec, device_raw.string(), c.rate)
                              .c_str()),
              0);
    ASSERT_EQ(std::system(fmt::format("sox -V1 {} '{}' -t raw -e floating-point -b 32 '{}' {} biquad 1 -1 0 1 {:.9g} 0 "
                                      "rate -v 16000",
                                      raw_spec, device_raw.string(), reference_raw.string(), c.mean,
                                      -dc_filter_coefficient(static_cast<std::uint32_t>(c.rate)))
                              .c_str()),
              0);
    const auto bytes = read_bytes(device_raw);
    const auto reference = read_floats(reference_raw);
    ASSERT_GT(reference.size(), 16000u);

    PipeSource source(c.name, c.format, c.rate, c.channels);
    ASSERT_TRUE(source.loaded());
    source.open_writer();
    AudioState audio;
    ASSERT_TRUE(ensure_warm_stream(audio, c.name));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the stream is connected
    source.write_paced(bytes, static_cast<std::size_t>(c.rate / 100 * c.channels) * c.sample_bytes);
    const std::size_t expected = reference.size() - 10;
    for (int i = 0; i < 500 && test_support::preroll_size(audio) < expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close_engine(audio);  // the converter's tail reaches the ring too
    const auto ring = (*audio.preroll->lock())->ring;
    const std::vector<float> received(ring.begin(), ring.end());
    ASSERT_GE(received.size(), expected);

    const double at_zero = snr_db(received, reference, 0);
    std::printf("%s: %.1f dB against sox at lag 0\n", c.name.c_str(), at_zero);
    EXPECT_GE(at_zero, 40.0);
    for (int lag : {-3, -2, -1, 1, 2, 3}) EXPECT_LT(snr_db(received, reference, lag), at_zero) << "lag " << lag;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(DesktopCapture, DevicesDefaultAndRefusedFormats) {
  PipeSource mic("kavel_listed", "s16le", 16000, 1);
  PipeSource deep("kavel_s24", "s24le", 48000, 2);
  ASSERT_TRUE(mic.loaded() && deep.loaded());
  run("pactl set-default-source kavel_listed");
  const auto devices = list_input_devices();
  ASSERT_TRUE(devices.has_value());
  std::size_t defaults = 0;
  for (const auto& device : *devices) {
    EXPECT_EQ(device.name.find("Monitor"), std::string::npos) << device.name;
    if (device.is_default) {
      ++defaults;
      EXPECT_EQ(device.name, "kavel_listed");
    }
  }
  EXPECT_EQ(defaults, 1u);

  AudioState audio;
  EXPECT_EQ(ensure_warm_stream(audio, std::string("kavel_s24")).error(), "Unsupported microphone sample format: I24");
  ASSERT_TRUE(ensure_warm_stream(audio, std::string("no such microphone")));  // the default instead
  { auto stream = audio.stream->lock(); EXPECT_TRUE((*stream)->handle); }
  close_engine(audio);
}

TEST_F(DesktopCapture, UnloadedSourceIsALostMicrophone) {
  auto source = std::make_unique<PipeSource>("kavel_unplug", "s16le", 16000, 1);
  ASSERT_TRUE(source->loaded());
  AudioState audio;
  ASSERT_TRUE(begin_recording(audio, std::string("kavel_unplug"), false));
  const std::vector<std::int16_t> tone(16000, 8000);
  source->write_paced(std::as_bytes(std::span(tone)), 320);
  source->close_writer();
  const auto wait_for = [](const std::function<bool()>& condition) {
    for (int i = 0; i < 300 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
  };
  ASSERT_TRUE(wait_for([&] { return (*audio.recording->lock())->size() >= 15000; }));
  source->unload();
  ASSERT_TRUE(wait_for([&] { return !audio.is_recording->load(); }));
  EXPECT_FALSE((*audio.stream->lock())->handle);
  EXPECT_GE((*audio.recording->lock())->size(), 15000u);  // kept for the session end

  // Loaded again: the next start records. The same after an unload and reload while idle.
  const auto reload_and_record = [&] {
    source.reset();  // the same FIFO path: the old one goes first
    source = std::make_unique<PipeSource>("kavel_unplug", "s16le", 16000, 1);
    ASSERT_TRUE(begin_recording(audio, std::string("kavel_unplug"), false));
    source->write_paced(std::as_bytes(std::span(tone).first(3200)), 320);
    ASSERT_TRUE(wait_for([&] { return (*audio.recording->lock())->size() >= 3000; }));
    finalize_recording(audio);
    source->close_writer();
  };
  reload_and_record();
  source->unload();  // idle: released quietly
  ASSERT_TRUE(wait_for([&] { return !(*audio.stream->lock())->handle; }));
  reload_and_record();
  close_engine(audio);
}

}  // namespace
}  // namespace kavel
