#pragma once
// Real speech for engine tests: espeak-ng speaks a text, sox turns it into 16 kHz mono floats
// with silence around it. Both are Debian packages installed with the build dependencies.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

namespace kavel::test {

// Speech of `text` between `silence_before_s` and `silence_after_s` seconds of digital silence,
// as 16 kHz mono samples. Empty when a tool is missing or fails.
inline std::vector<float> synthesize_speech(const std::string& text, double silence_before_s, double silence_after_s) {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("kavel-speech-{}", ::getpid());
  std::filesystem::create_directories(dir);
  const auto wav = dir / "speech.wav";
  const auto raw = dir / "speech.f32";
  const std::string command = fmt::format(
      "espeak-ng -w '{}' '{}' && sox '{}' -t raw -e floating-point -b 32 -r 16000 -c 1 '{}' pad {} {}",
      wav.string(), text, wav.string(), raw.string(), silence_before_s, silence_after_s);
  std::vector<float> samples;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(raw, std::ios::binary);
    in.seekg(0, std::ios::end);
    samples.resize(static_cast<std::size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  }
  std::filesystem::remove_all(dir);
  return samples;
}

// The same speech written to `wav` as a 16 kHz mono 16-bit WAV file; false when a tool fails.
inline bool write_speech_wav(const std::string& text, double silence_before_s, double silence_after_s,
                             const std::filesystem::path& wav) {
  const auto spoken = wav.string() + ".espeak.wav";
  const std::string command =
      fmt::format("espeak-ng -w '{}' '{}' && sox '{}' -r 16000 -c 1 -b 16 -e signed-integer '{}' pad {} {}", spoken,
                  text, spoken, wav.string(), silence_before_s, silence_after_s);
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(spoken);
  return ok;
}

}  // namespace kavel::test
