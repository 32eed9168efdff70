// Decoding audio files to 16 kHz mono: every container and codec the audio-files view accepts,
// exact sample values, damaged and misnamed files, and the error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "audio/audio.h"
#include "core/log.h"
#include "file_transcribe/internal/decode.h"
#include "file_transcribe/internal/ffmpeg.h"
#include "media_fixtures.h"
#include "support/files.h"

namespace {

using namespace kavel;
using kavel::test_support::MediaFolder;
using kavel::test_support::sample_bytes;
using kavel::test_support::wav_header;
using kavel::test_support::WavHeader;
using kavel::test_support::write_wav;

struct FormatCase {
  std::string_view name;
  std::string_view args;
  bool lossless;  // decodes to exactly the source's samples
};

TEST(DecodeAudioFile, EveryContainerAndCodecDecodes) {
  MediaFolder media;
  const std::string source = media.speech();
  ASSERT_FALSE(source.empty());
  const auto reference = decode_audio_file(source);
  ASSERT_TRUE(reference) << reference.error();
  ASSERT_GT(reference->samples.size(), 16000u);
  const FormatCase cases[] = {
      {"u8.wav", "-c:a pcm_u8", false},
      {"s24.wav", "-c:a pcm_s24le", true},
      {"s32.wav", "-c:a pcm_s32le", true},
      {"f32.wav", "-c:a pcm_f32le", true},
      {"f64.wav", "-c:a pcm_f64le", true},
      {"alaw.wav", "-c:a pcm_alaw", false},
      {"mulaw.wav", "-c:a pcm_mulaw", false},
      {"adpcm_ms.wav", "-c:a adpcm_ms", false},
      {"adpcm_ima.wav", "-c:a adpcm_ima_wav", false},
      {"s8.aiff", "-c:a pcm_s8", false},
      {"s16be.aiff", "-c:a pcm_s16be", true},
      {"s24be.aiff", "-c:a pcm_s24be", true},
      {"s32be.aiff", "-c:a pcm_s32be", true},
      {"f32be.aifc", "-f aiff -c:a pcm_f32be", true},
      {"f64be.aifc", "-f aiff -c:a pcm_f64be", true},
      {"s16.caf", "-c:a pcm_s16le", true},
      {"alac.caf", "-c:a alac", true},
      {"alac.m4a", "-c:a alac", true},
      {"aac.m4a", "-c:a aac", false},
      {"aac.mov", "-c:a aac", false},
      {"aac.m4b", "-f mp4 -c:a aac", false},
      {"adts.aac", "-c:a aac", false},
      {"vorbis.ogg", "-c:a libvorbis", false},
      {"flac.flac", "-c:a flac", true},
      {"flac.mka", "-c:a flac", true},
      {"vorbis.webm", "-c:a libvorbis", false},
      {"mp2.mp2", "-c:a mp2", false},
      {"mp3.mp3", "-c:a libmp3lame", false},
      {"id3.mp3", "-c:a libmp3lame -id3v2_version 3 -metadata title=Tagged", false},
      {"opus.ogg", "-c:a libopus", false},  // beyond the list, and accepted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = media.convert(source, c.name, c.args);
    ASSERT_FALSE(file.empty()) << "ffmpeg could not make the fixture";
    const auto decoded = decode_audio_file(file);
    ASSERT_TRUE(decoded) << decoded.error();
    // Lossy codecs add encoder delay and padding of a few frames.
    EXPECT_NEAR(decoded->duration_seconds, reference->duration_seconds, 0.1);
    EXPECT_DOUBLE_EQ(decoded->duration_seconds, static_cast<double>(decoded->samples.size()) / 16000.0);
    if (c.lossless) {
      EXPECT_TRUE(decoded->samples == reference->samples);
    }
  }
}

TEST(DecodeAudioFile, ExactValuesFromRawPcm) {
  MediaFolder media;
  struct ValueCase {
    std::string_view name;
    std::uint16_t channels, format, bits;
    std::string data;
    std::vector<float> expected;
  };
  const ValueCase cases[] = {
      {"s16", 1, 1, 16, sample_bytes<std::int16_t>({16384, -32768, 0}), {0.5F, -1.0F, 0.0F}},
      {"u8", 1, 1, 8, sample_bytes<std::uint8_t>({128, 0, 192}), {0.0F, -1.0F, 0.5F}},
      {"stereo float", 2, 3, 32, sample_bytes<float>({0.5F, -0.5F, 1.0F, 1.0F}), {0.0F, 1.0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = media.file(std::string(c.name) + ".wav");
    write_wav(file, 16000, c.channels, c.format, c.bits, c.data);
    const auto decoded = decode_audio_file(file);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->samples, c.expected);  // 16 kHz: not resampled
  }
}

// Frame by frame, streamed or collected, the signal is the whole file resampled in one call.
TEST(DecodeAudioFile, StreamedSignalIsTheWholeFileResampledInOneCall) {
  MediaFolder media;
  std::vector<float> source(44100 * 3 + 123);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = 0.5F * std::sin(static_cast<float>(i) * 0.01F);
  const std::string file = media.file("float44k.wav");
  write_wav(file, 44100, 1, 3, 32,
            std::string_view(reinterpret_cast<const char*>(source.data()), source.size() * sizeof(float)));
  auto resampler = create_resampler(44100);
  ASSERT_TRUE(resampler) << resampler.error();
  auto expected = *resampler_process(*resampler, source);
  const auto tail = *resampler_flush(*resampler);
  expected.insert(expected.end(), tail.begin(), tail.end());

  const auto decoded = decode_audio_file(file);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(decoded->samples == expected);

  auto opened = open_audio_file(file);
  ASSERT_TRUE(opened) << opened.error();
  // Each decode reads the file from its start through the one handle.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> streamed;
    std::size_t pieces = 0;
    const auto handed = stream_audio_file(*opened, [&](std::span<const float> piece) {
      streamed.insert(streamed.end(), piece.begin(), piece.end());
      ++pieces;
      return true;
    });
    ASSERT_TRUE(handed) << handed.error();
    EXPECT_EQ(*handed, expected.size());
    EXPECT_TRUE(streamed == expected);
    EXPECT_GT(pieces, 1u);
  }
  // A sink that wants no more ends the decode at once.
  std::size_t calls = 0;
  const auto stopped = stream_audio_file(*opened, [&](std::span<const float>) { return ++calls, false; });
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(calls, 1u);
  EXPECT_LT(*stopped, expected.size());
}

TEST(DecodeAudioFile, TwelveChannelsAreAveraged) {
  MediaFolder media;
  std::vector<std::int16_t> frames;
  for (int frame = 0; frame < 1600; ++frame) {
    for (int channel = 0; channel < 12; ++channel) frames.push_back(static_cast<std::int16_t>(channel * 1024));
  }
  const std::string file = media.file("twelve.wav");
  write_wav(file, 16000, 12, 1, 16,
            std::string_view(reinterpret_cast<const char*>(frames.data()), frames.size() * sizeof(std::int16_t)));
  const auto decoded = decode_audio_file(file);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->samples.size(), 1600u);
  EXPECT_FLOAT_EQ(decoded->samples[800], 5.5F * 1024.0F / 32768.0F);
}

TEST(DecodeAudioFile, LayerOneFramesDecodeAsSilenceAt32Kilohertz) {
  MediaFolder media;
  std::string stream;
  for (int i = 0; i < 50; ++i) stream += std::string("\xFF\xFF\x18\xC0", 4) + std::string(44, '\0');
  const std::string file = media.file("layer1.mp1");
  std::ofstream(file, std::ios::binary) << stream;
  const auto decoded = decode_audio_file(file);
  ASSERT_TRUE(decoded) << decoded.error();
  // 50 frames of 384 samples at 32 kHz are 0.6 s.
  EXPECT_NEAR(decoded->duration_seconds, 0.6, 0.01);
  for (const float sample : decoded->samples) ASSERT_EQ(sample, 0.0F);
}

TEST(DecodeAudioFile, FirstAudioTrackAfterAVideoTrack) {
  MediaFolder media;
  const std::string source = media.speech();
  const std::string file = media.file("video_first.mkv");
  ASSERT_TRUE(MediaFolder::run(fmt::format(
      "ffmpeg -y -f lavfi -i color=c=black:s=32x32:d=3 -i '{}' -map 0:v -map 1:a -c:v ffv1 -c:a flac -shortest '{}'", source,
      file)));
  const auto decoded = decode_audio_file(file);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(decoded->samples == decode_audio_file(source)->samples);
}

TEST(DecodeAudioFile, MonoThenStereoMp3KeepsItsLength) {
  MediaFolder media;
  const std::string source = media.speech();
  const std::string mono = media.convert(source, "mono.mp3", "-ac 1 -c:a libmp3lame -write_xing 0 -id3v2_version 0");
  const std::string stereo = media.convert(source, "stereo.mp3", "-ac 2 -c:a libmp3lame -write_xing 0 -id3v2_version 0");
  // Joined here, not by a shell's `cat ... >`: run() sends standard output to /dev/null.
  const std::string joined = media.file("joined.mp3");
  {
    std::ofstream out(joined, std::ios::binary);
    out << std::ifstream(mono, std::ios::binary).rdbuf() << std::ifstream(stereo, std::ios::binary).rdbuf();
  }
  const auto first = decode_audio_file(mono);
  const auto second = decode_audio_file(stereo);
  LogCapture log;
  const auto both = decode_audio_file(joined);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(both) << both.error();
  // Averaged over the track header's one channel, the stereo half would come out twice as long.
  EXPECT_NEAR(both->duration_seconds, first->duration_seconds + second->duration_seconds, 0.1);
  // FFmpeg's own complaint about the join reaches our log as a warning of its own target.
  bool ffmpeg_warned = false;
  for (const auto& record : log.records()) {
    ffmpeg_warned = ffmpeg_warned || (record.target == "kavel_lib::ffmpeg" && record.level == LogLevel::Warn);
  }
  EXPECT_TRUE(ffmpeg_warned);
}

TEST(DecodeAudioFile, DamagedFilesKeepWhatDecodes) {
  MediaFolder media;
  const std::string source = media.speech();
  const std::string mp3 = media.convert(source, "whole.mp3", "-c:a libmp3lame");
  const auto whole = decode_audio_file(mp3);
  ASSERT_TRUE(whole) << whole.error();
  std::ifstream in(mp3, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});

  const std::string truncated = media.file("truncated.mp3");
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const auto half = decode_audio_file(truncated);
  ASSERT_TRUE(half) << half.error();
  EXPECT_LT(half->duration_seconds, whole->duration_seconds * 0.75);
  EXPECT_GT(half->duration_seconds, whole->duration_seconds * 0.25);

  std::string damaged = bytes;
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 100; ++i) damaged[i] = static_cast<char>(0x55);
  const std::string corrupt = media.file("corrupt.mp3");
  std::ofstream(corrupt, std::ios::binary) << damaged;
  const auto repaired = decode_audio_file(corrupt);
  ASSERT_TRUE(repaired) << repaired.error();
  EXPECT_NEAR(repaired->duration_seconds, whole->duration_seconds, 0.3);
}

TEST(DecodeAudioFile, ErrorTexts) {
  MediaFolder media;
  const std::string text_file = media.file("notes.mp3");
  std::ofstream(text_file) << "These are my meeting notes, not audio at all.\n";
  const std::string header_only = media.file("empty.wav");
  write_wav(header_only, 16000, 1, 1, 16, "");
  const std::string missing = media.file("missing.wav");
  // Neither a pipe nor a device is ever waited on or read: either would hold the job's worker.
  const test::NamedPipe pipe(media.file("pipe.wav"));
  ASSERT_TRUE(pipe.created());
  const std::string pipe_link = media.file("pipe-link.mp3");
  std::filesystem::create_symlink(pipe.path(), pipe_link);
  const std::string zeros_link = media.file("zeros.wav");
  std::filesystem::create_symlink("/dev/zero", zeros_link);
  struct ErrorCase {
    std::string path;
    std::string expected_prefix;
  };
  const ErrorCase cases[] = {
      {missing, fmt::format("Failed to open audio file {}: No such file or directory", missing)},
      {media.file(""), fmt::format("Failed to open audio file {}: Is a directory", media.file(""))},
      {pipe.path().string(), fmt::format("Failed to open audio file {}: Not a regular file", pipe.path().string())},
      {pipe_link, fmt::format("Failed to open audio file {}: Not a regular file", pipe_link)},
      {zeros_link, fmt::format("Failed to open audio file {}: Not a regular file", zeros_link)},
      {"/dev/null", "Failed to open audio file /dev/null: Not a regular file"},
      {text_file, "Unsupported audio format or corrupt container: "},
      {header_only, "Audio file contains no decodable audio frames"},
  };
  LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto decoded = decode_audio_file(c.path);
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().starts_with(c.expected_prefix)) << decoded.error();
  }
  // Whatever FFmpeg says about a file, it never quotes the file.
  EXPECT_FALSE(log.contains_text("meeting notes"));
}

// One pass over a file with counters and a cancel check that says yes from its `cancel_at`-th
// call on (0: never), noting where the decode stood when it first did.
struct CountedPass {
  explicit CountedPass(std::uint64_t from) : cancel_at(from) {
    options.counters = &counters;
    options.cancelled = [this] {
      ++checks;
      const bool yes = cancel_at != 0 && checks >= cancel_at;
      if (yes && !at_cancel) at_cancel = counters;
      return yes;
    };
  }
  std::uint64_t cancel_at;
  std::uint64_t checks = 0;
  DecodeCounters counters;
  std::optional<DecodeCounters> at_cancel;
  DecodeOptions options;
};

// A header can claim anything. A format no recording has is refused with its reason; any other
// file decodes in buffers of at most a frame, whatever its header says, and a cancel ends both
// passes (the length and the signal) before the next packet.
TEST(DecodeAudioFile, HostileFilesAreRefusedOrDecodeInBoundedMemoryAndHearTheCancel) {
  MediaFolder media;
  const auto wav = [&](std::string_view name, const WavHeader& header, std::size_t data_bytes,
                       std::uintmax_t file_bytes = 0) {
    const std::string path = media.file(name);
    std::ofstream(path, std::ios::binary) << wav_header(header) << std::string(data_bytes, '\x80');
    if (file_bytes > 0) std::filesystem::resize_file(path, file_bytes);  // sparse: nothing on disk
    return path;
  };
  const std::string no_frame_count = media.file("no_frame_count.mp3");
  ASSERT_TRUE(MediaFolder::run(fmt::format(
      "ffmpeg -y -f lavfi -i 'sine=frequency=300:sample_rate=44100:duration=60' -c:a libmp3lame -write_xing 0 '{}'",
      no_frame_count)));
  constexpr std::uintmax_t kGiB = 1ULL << 30;
  const std::string refused = "Unsupported audio format or corrupt container: ";
  struct HostileCase {
    std::string name;
    std::string path;
    std::string error;        // empty: the file decodes
    std::uint64_t cancel_at;  // 0: never
  };
  const HostileCase cases[] = {
      {"1 Hz, block alignment 65535", wav("1hz.wav", {1, 1, 1, 8, 65535, 500000}, 500000),
       refused + "a sample rate of 1 Hz is outside the 1000 to 768000 Hz of recorded audio", 0},
      {"800 kHz", wav("800khz.wav", {800000, 1, 1, 16, 0, 32000}, 32000),
       refused + "a sample rate of 800000 Hz is outside the 1000 to 768000 Hz of recorded audio", 0},
      {"block alignment 65535 for 8-bit mono", wav("align.wav", {8000, 1, 1, 8, 65535, 500000}, 500000),
       refused + "a block alignment of 65535 bytes does not match 1 channel(s) of 8-bit samples (1 bytes)", 0},
      {"1 kHz, 500 KB: eight minutes", wav("1khz.wav", {1000, 1, 1, 8, 0, 500000}, 500000), "", 0},
      {"claims 4 GiB, holds one second", wav("claims.wav", {16000, 1, 1, 16, 0, 0xFFFFFFF0}, 32000), "", 0},
      {"sparse 20 GiB, cancelled", wav("sparse.wav", {16000, 1, 1, 16, 0, 0xFFFFFFFF}, 0, 20 * kGiB), "", 300},
      {"no frame count, cancelled while counted", no_frame_count, "", 20},
  };
  for (const auto& c : cases) {
    for (const bool length_pass : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {} pass", c.name, length_pass ? "length" : "signal"));
      auto file = open_audio_file(c.path);
      ASSERT_TRUE(file) << file.error();
      CountedPass pass(c.cancel_at);
      const auto result = length_pass
                              ? audio_file_length(*file, pass.options)
                              : stream_audio_file(*file, [](std::span<const float>) { return true; }, pass.options);
      if (!c.error.empty()) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(pass.counters.packets, 0u);
        continue;
      }
      ASSERT_TRUE(result) << result.error();
      EXPECT_LE(pass.counters.largest_buffer, static_cast<std::size_t>(kMaxFrameSamples));
      EXPECT_GE(pass.checks, pass.counters.packets);  // asked before every packet
      if (pass.at_cancel) {
        EXPECT_EQ(pass.counters.packets, pass.at_cancel->packets);
        EXPECT_EQ(pass.counters.frames, pass.at_cancel->frames);
      }
      // Cancelled in every pass that reads the file through: the signal, and the count.
      if (c.cancel_at != 0 && (!length_pass || pass.counters.packets > 0)) {
        EXPECT_TRUE(pass.at_cancel);
      }
    }
    if (c.error.empty() && c.cancel_at == 0) {
      // Kept whole, the signal is grown by what decodes, never reserved by what the header claims.
      const auto decoded = decode_audio_file(c.path);
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_LE(decoded->samples.capacity(), 2 * decoded->samples.size());
    }
  }
}

// The length a job shows comes from the container where it states it, without reading a packet;
// a stream that states none is counted from its packets' durations, without decoding a frame.
TEST(AudioFileLength, StatedByTheContainerOrCountedWithoutDecoding) {
  MediaFolder media;
  const std::string source = media.file("source.wav");
  ASSERT_TRUE(MediaFolder::run(fmt::format(
      "ffmpeg -y -f lavfi -i 'sine=frequency=300:sample_rate=44100:duration=20' -ac 2 -c:a pcm_s16le '{}'", source)));
  struct LengthCase {
    std::string_view name;
    std::string_view args;
    bool counted;
  };
  const LengthCase cases[] = {
      {"flac.flac", "-c:a flac", false},
      {"s16.wav", "-c:a pcm_s16le", false},
      {"counted.mp3", "-c:a libmp3lame", false},
      {"vorbis.ogg", "-c:a libvorbis", false},
      {"aac.m4a", "-c:a aac", false},
      {"bare.mp3", "-c:a libmp3lame -write_xing 0", true},
      {"adts.aac", "-c:a aac", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = media.convert(source, c.name, c.args);
    ASSERT_FALSE(path.empty());
    auto file = open_audio_file(path);
    ASSERT_TRUE(file) << file.error();
    DecodeCounters counters;
    const auto length = audio_file_length(*file, {.counters = &counters});
    ASSERT_TRUE(length) << length.error();
    EXPECT_EQ(counters.packets > 0, c.counted);
    EXPECT_EQ(counters.frames, 0u);
    const auto decoded = stream_audio_file(*file, [](std::span<const float>) { return true; });
    ASSERT_TRUE(decoded) << decoded.error();
    // Lossy codecs add encoder delay and padding of a few frames.
    EXPECT_NEAR(static_cast<double>(*length), static_cast<double>(*decoded), 0.1 * 16000);
  }
}

// FFmpeg's libraries are looked up when a file is decoded; one that cannot be loaded is named
// in the error the job shows.
TEST(FfmpegLibraries, EveryFunctionIsFoundAndAMissingLibraryIsNamed) {
  const auto api = load_ffmpeg_api(kFfmpegLibraries);
  ASSERT_TRUE(api) << api.error();
#define KAVEL_EXPECT_FOUND(library, function) EXPECT_NE(api->function, nullptr) << #function;
  KAVEL_FFMPEG_FUNCTIONS(KAVEL_EXPECT_FOUND)
#undef KAVEL_EXPECT_FOUND
  FfmpegLibraries missing = kFfmpegLibraries;
  missing.codec = "libavcodec.so.1";
  const auto failed = load_ffmpeg_api(missing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "Failed to load the audio decoder: libavcodec.so.1: cannot open shared object file: No such file or directory");
}

}  // namespace
