#pragma once
// Audio fixtures made at test time: speech from espeak-ng turned into containers and codecs by
// the ffmpeg command-line tool, and small WAV files written byte by byte where exact sample
// values matter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace kavel::test_support {

class MediaFolder {
 public:
  MediaFolder() {
    path_ = std::filesystem::temp_directory_path() /
            fmt::format("kavel-media-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~MediaFolder() { std::filesystem::remove_all(path_); }
  MediaFolder(const MediaFolder&) = delete;
  MediaFolder& operator=(const MediaFolder&) = delete;

  std::string file(std::string_view name) const { return (path_ / name).string(); }

  // Runs a shell command quietly; true when it succeeded.
  static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

  // Spoken English as 16 kHz mono 16-bit WAV.
  std::string speech(std::string_view name = "speech.wav", std::string_view text = "The quick brown fox jumps over the lazy dog.") const {
    const std::string raw = file("espeak.wav");
    const std::string out = file(name);
    if (!run(fmt::format("espeak-ng -w '{}' '{}'", raw, text))) return {};
    if (!run(fmt::format("ffmpeg -y -i '{}' -ar 16000 -ac 1 -c:a pcm_s16le '{}'", raw, out))) return {};
    return out;
  }

  // ffmpeg -i source <args> output; empty on failure.
  std::string convert(const std::string& source, std::string_view name, std::string_view args) const {
    const std::string out = file(name);
    if (!run(fmt::format("ffmpeg -y -i '{}' {} '{}'", source, args, out))) return {};
    return out;
  }

 private:
  std::filesystem::path path_;
};

// A WAV header with every field given: a file's claims need not match what it holds.
struct WavHeader {
  std::uint32_t rate = 16000;
  std::uint16_t channels = 1;
  std::uint16_t format = 1;  // 1 integer PCM, 3 IEEE float
  std::uint16_t bits = 16;
  std::uint16_t block_align = 0;  // 0: channels × bits / 8
  std::uint32_t data_bytes = 0;
};

inline std::string wav_header(const WavHeader& h) {
  std::string out;
  const auto u32 = [&out](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
  const auto u16 = [&out](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
  const std::uint16_t block = h.block_align != 0 ? h.block_align : static_cast<std::uint16_t>(h.channels * h.bits / 8);
  out += "RIFF";
  u32(h.data_bytes + 36 < h.data_bytes ? 0xFFFFFFFF : h.data_bytes + 36);
  out += "WAVEfmt ";
  u32(16);
  u16(h.format);
  u16(h.channels);
  u32(h.rate);
  u32(h.rate * block);
  u16(block);
  u16(h.bits);
  out += "data";
  u32(h.data_bytes);
  return out;
}

// A canonical WAV file: format 1 (integer PCM) or 3 (IEEE float), interleaved sample bytes.
inline void write_wav(const std::string& path, std::uint32_t rate, std::uint16_t channels, std::uint16_t format,
                      std::uint16_t bits, std::string_view data) {
  const WavHeader header{rate, channels, format, bits, 0, static_cast<std::uint32_t>(data.size())};
  std::ofstream(path, std::ios::binary) << wav_header(header) << data;
}

template <class T>
std::string sample_bytes(std::initializer_list<T> values) {
  std::string out;
  for (const T value : values) out.append(reinterpret_cast<const char*>(&value), sizeof value);
  return out;
}

}  // namespace kavel::test_support
