#include "transcribe_cli/wav_file.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <fstream>
#include <iterator>

namespace kavel::tools {

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;

template <class T>
T read_le(const std::string& bytes, std::size_t at) {
  T value{};
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

struct Format {
  std::uint16_t encoding = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

}  // namespace

std::expected<std::vector<float>, std::string> read_wav_16k_mono(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot open {}", path.string()));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return std::unexpected(fmt::format("{} is not a WAV file", path.string()));
  }

  std::optional<Format> format;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const auto size = read_le<std::uint32_t>(bytes, at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) return std::unexpected(fmt::format("{} is truncated", path.string()));
    if (id == "fmt " && size >= 16) {
      format = Format{read_le<std::uint16_t>(bytes, body), read_le<std::uint16_t>(bytes, body + 2),
                      read_le<std::uint32_t>(bytes, body + 4), read_le<std::uint16_t>(bytes, body + 14)};
    } else if (id == "data") {
      if (!format) return std::unexpected(fmt::format("{} has no format chunk before its data", path.string()));
      if (format->channels != 1 || format->rate != 16000) {
        return std::unexpected(fmt::format("{}: expected 16 kHz mono, found {} Hz with {} channels", path.string(),
                                           format->rate, format->channels));
      }
      std::vector<float> samples;
      if (format->encoding == kPcm && format->bits == 16) {
        for (std::size_t i = 0; i + 2 <= size; i += 2) samples.push_back(read_le<std::int16_t>(bytes, body + i) / 32768.0f);
      } else if (format->encoding == kFloat && format->bits == 32) {
        for (std::size_t i = 0; i + 4 <= size; i += 4) samples.push_back(read_le<float>(bytes, body + i));
      } else {
        return std::unexpected(fmt::format("{}: expected 16-bit PCM or 32-bit float samples", path.string()));
      }
      return samples;
    }
    at = body + size + (size & 1);
  }
  return std::unexpected(fmt::format("{} has no data chunk", path.string()));
}

}  // namespace kavel::tools
