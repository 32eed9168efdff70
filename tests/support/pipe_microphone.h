#pragma once
// Speaks into the microphone of scripts/desktop-session.sh: its default source "kavel_mic" is a
// PulseAudio pipe source that reads 16 kHz mono s16le from the FIFO named by KAVEL_AUDIO_PIPE.
// The source passes data as fast as it is written, so samples go in 10 ms blocks paced against
// the clock, as a microphone delivers them. While a writer holds the FIFO the source waits for
// data; once it is closed the source posts silence again.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <thread>
#include <vector>

namespace kavel::test {

class PipeMicrophone {
 public:
  PipeMicrophone() { ::signal(SIGPIPE, SIG_IGN); }
  ~PipeMicrophone() { close(); }
  PipeMicrophone(const PipeMicrophone&) = delete;
  PipeMicrophone& operator=(const PipeMicrophone&) = delete;

  static bool available() { return std::getenv("KAVEL_AUDIO_PIPE") != nullptr; }

  // Writes `samples` (16 kHz mono floats) in real time and closes the FIFO; false when the FIFO
  // cannot be opened or a write fails.
  bool speak(std::span<const float> samples) {
    if (fd_ < 0) fd_ = ::open(std::getenv("KAVEL_AUDIO_PIPE"), O_WRONLY);
    if (fd_ < 0) return false;
    constexpr std::size_t kBlock = 160;  // 10 ms
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (std::size_t at = 0, block = 0; ok && at < samples.size(); at += kBlock, ++block) {
      const auto pcm = to_s16(samples.subspan(at, std::min(kBlock, samples.size() - at)));
      const auto bytes = static_cast<ssize_t>(pcm.size() * sizeof(std::int16_t));
      ok = ::write(fd_, pcm.data(), static_cast<std::size_t>(bytes)) == bytes;
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10) * (block + 1));
    }
    close();
    return ok;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static std::vector<std::int16_t> to_s16(std::span<const float> samples) {
    std::vector<std::int16_t> out(samples.size());
    std::ranges::transform(samples, out.begin(), [](float s) {
      return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    return out;
  }

  int fd_ = -1;
};

}  // namespace kavel::test
