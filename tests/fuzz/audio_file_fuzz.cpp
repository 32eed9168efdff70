// Arbitrary bytes as an audio file: measuring and decoding it must end with a length, samples or
// an error text, never crash, hang or read out of bounds, and no buffer of the decode may hold
// more than a frame, whatever the header claims. The bytes are written to a temporary file because
// the decoder reads files by path; the extension hint comes from the first byte so the probe's
// hint path is exercised too. The signal is decoded as a job decodes it, piece by piece, and
// dropped; a file whose signal runs longer than ten minutes is stopped there (a few hundred
// bytes of FLAC can hold hours of silence). A header's claims show only past the first kilobytes,
// so inputs run long, at full length from the start rather than grown slowly from the seeds:
// libFuzzer: -max_len=262144 -len_control=0 -rss_limit_mb=1024
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file_transcribe/internal/decode.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".wav", ".mp3", ".m4a", ".ogg", ".flac", ".aiff", ".caf", ".mkv", ".aac", ""};
  constexpr std::uint64_t kMostSamples = 10 * 60 * 16000;
  const char* extension = size > 0 ? kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])] : "";
  const std::string path = "/tmp/kavel-audio-fuzz-" + std::to_string(::getpid()) + extension;
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    if (size > 1) std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);
    if (auto file = kavel::open_audio_file(path)) {
      kavel::DecodeCounters counters;
      (void)kavel::audio_file_length(*file, {.counters = &counters});
      std::uint64_t handed = 0;
      (void)kavel::stream_audio_file(
          *file,
          [&](std::span<const float> piece) {
            handed += piece.size();
            return handed < kMostSamples;
          },
          {.counters = &counters});
      kavel::fuzz::check(counters.largest_buffer <= static_cast<std::size_t>(kavel::kMaxFrameSamples),
                         "a decode buffer held more than a frame");
    }
    std::remove(path.c_str());
  }
  return 0;
}
