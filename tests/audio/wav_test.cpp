// The WAV encoder and saving the last recording.
#include <gtest/gtest.h>
#include <fmt/chrono.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "audio/internal/recording.h"
#include "audio/internal/wav.h"
#include "core/clock.h"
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
  static CommandResult run_audio_command(std::string_view name) {
    const IpcPayload no_arguments = nlohmann::json::object();
    for (const auto& row : audio_commands()) {
      if (row.name == name) return row.run(IpcArgs{name, no_arguments});
    }
    return std::unexpected("no command");
  }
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

// The page asks where to save with the system's dialog, which proposes a file named by the local
// date and time in the music folder, or in the home folder when there is no music folder.
TEST_F(SaveLastRecording, TheSaveDialogProposesTheMusicOrHomeFolderAndAnswersTheChoice) {
  const std::filesystem::path home = dir_ / "home";
  std::filesystem::create_directories(home / "Music");
  fake::set_home_dir(home);
  struct Case {
    std::optional<std::filesystem::path> music;
    std::filesystem::path folder;
  };
  const Case cases[] = {
      {home / "Music", home / "Music"},
      {home / "Not there", home},  // named but missing
      {std::nullopt, home},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    fake::set_music_dir(c.music);
    EXPECT_EQ(suggested_recording_path().parent_path(), c.folder);
  }

  fake::set_music_dir(home / "Music");
  struct Answer {
    platform::SaveDialogAnswer dialog;
    CommandResult reply;
  };
  const Answer answers[] = {
      {std::optional<std::filesystem::path>(), nullptr},
      {std::optional<std::filesystem::path>(dir_ / "mine.wav"), (dir_ / "mine.wav").string()},
      {std::unexpected("no display"), std::unexpected("no display")},
  };
  for (const auto& a : answers) {
    fake::answer_save_dialogs(a.dialog);
    EXPECT_EQ(run_audio_command("choose_recording_path"), a.reply);
  }
  const auto shown = fake::save_dialogs_shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "Save the last recording");
  EXPECT_EQ(shown[0].parent_window, "settings");
  EXPECT_EQ(shown[0].folder, home / "Music");
  const std::tm now = fmt::localtime(WallClock::to_time_t(wall_now()));
  EXPECT_TRUE(std::regex_match(shown[0].file_name, std::regex(R"(Kavel recording \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.wav)")))
      << shown[0].file_name;
  EXPECT_TRUE(shown[0].file_name.starts_with(fmt::format("Kavel recording {}-", now.tm_year + 1900))) << shown[0].file_name;
  EXPECT_EQ(shown[0].extension, "wav");
}

}  // namespace
}  // namespace kavel
