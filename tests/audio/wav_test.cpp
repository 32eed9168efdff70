// The WAV encoder and saving the last recording.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio/recording.h"
#include "audio/wav.h"
#include "audio_fixture.h"

namespace kavel {
namespace {

using namespace test_support;

TEST(Wav, HeaderAndSampleConversion) {
  const std::vector<float> samples = {1.5f, -1.5f, 0.5f, -0.5f, 0.0f, 1.0f, -1.0f};
  const std::string wav = encode_wav_16k_mono(samples);
  ASSERT_EQ(wav.size(), 44u + 2 * samples.size());
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, wav.data() + at, 4);
    return v;
  };
  const auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, wav.data() + at, 2);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 14);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);
  EXPECT_EQ(u16(22), 1u);
  EXPECT_EQ(u32(24), 16000u);
  EXPECT_EQ(u32(28), 32000u);
  EXPECT_EQ(u16(32), 2u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 14u);
  const std::int16_t expected[] = {32767, -32767, 16383, -16383, 0, 32767, -32767};
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(static_cast<std::int16_t>(u16(44 + 2 * i)), expected[i]) << i;

  const std::string empty = encode_wav_16k_mono({});
  ASSERT_EQ(empty.size(), 44u);
  EXPECT_EQ(empty.substr(40, 4), std::string(4, '\0'));
}

TEST(Wav, SampleRule) {
  const std::pair<float, std::int16_t> cases[] = {{1.5f, 32767}, {-1.0f, -32767}, {0.99999f, 32766}, {-0.5f, -16383}};
  for (const auto& [x, expected] : cases) EXPECT_EQ(wav_sample_16(x), expected) << x;
}

class SaveLastRecording : public AudioTest {
 protected:
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("kavel-wav-" + std::to_string(::getpid()));
  void SetUp() override {
    AudioTest::SetUp();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    AudioTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  static std::size_t samples_in(const std::filesystem::path& file) { return (std::filesystem::file_size(file) - 44) / 2; }
};

TEST_F(SaveLastRecording, PrefersTheRecordingThenThePreroll) {
  EXPECT_EQ(save_last_recording(audio_, (dir_ / "a.wav").string()).error(), "No recorded audio available to save");
  (*audio_.preroll->lock())->ring.assign(300, 0.1f);
  const auto ring = save_last_recording(audio_, (dir_ / "ring.wav").string());
  ASSERT_TRUE(ring.has_value());
  EXPECT_EQ(samples_in(*ring), 300u);
  (*audio_.recording->lock())->assign(120, 0.2f);
  const auto recording = save_last_recording(audio_, (dir_ / "rec.wav").string());
  ASSERT_TRUE(recording.has_value());
  EXPECT_EQ(samples_in(*recording), 120u);
}

TEST_F(SaveLastRecording, DefaultNameInTheCurrentFolderAndAMissingFolder) {
  (*audio_.recording->lock())->assign(10, 0.2f);
  fake::set_current_dir(dir_);
  const auto saved = save_last_recording(audio_, std::nullopt);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(std::filesystem::path(*saved).parent_path(), dir_);
  EXPECT_TRUE(std::filesystem::path(*saved).filename().string().starts_with("kavel_recording_"));
  const auto missing = save_last_recording(audio_, (dir_ / "nowhere" / "x.wav").string());
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("Failed to create WAV file: ")) << missing.error();
}

}  // namespace
}  // namespace kavel
