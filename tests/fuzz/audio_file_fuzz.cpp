// Arbitrary bytes as an audio file: decoding must end with samples or an error text, never
// crash, hang or read out of bounds. The bytes are written to a temporary file because the
// decoder reads files by path; the extension hint comes from the first byte so the probe's
// hint path is exercised too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file_transcribe/internal/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".wav", ".mp3", ".m4a", ".ogg", ".flac", ".aiff", ".caf", ".mkv", ".aac", ""};
  const char* extension = size > 0 ? kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])] : "";
  const std::string path = "/tmp/kavel-audio-fuzz-" + std::to_string(::getpid()) + extension;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 1) std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    (void)kavel::decode_audio_file(path);
    std::remove(path.c_str());
  }
  return 0;
}
