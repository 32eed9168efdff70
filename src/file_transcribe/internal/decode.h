#pragma once
// Audio files to the signal the recogniser takes: 16 kHz mono 32-bit floats. FFmpeg reads the
// container and decodes the first audio track; the channels are averaged here and the rate is
// converted by the capture's resampler (audio/resampler.h). FFmpeg's libraries are loaded with
// the first decode, not at start.
//
//     auto audio = decode_audio_file("/home/me/talk.m4a");
//     if (audio) recognise(audio->samples);
//
// A long file need not be held whole: open it once and decode it as a stream, as often as
// needed (a job measures the signal first, then recognises it piece by piece).
//
//     auto file = open_audio_file(path);
//     auto samples = stream_audio_file(*file, [&](std::span<const float> piece) { ...; return true; });
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

inline constexpr std::string_view kFileTranscribeLogTarget = "kavel_lib::file_transcribe";

struct DecodedAudio {
  std::vector<float> samples;  // 16000 per second, nominally -1 to 1
  double duration_seconds = 0.0;
};

// The file a queued path names. A "file:" URL stands for the bytes it encodes: the desktop layer
// hands the pages a path that is not UTF-8 text in that form. Any other text is the path itself.
std::string local_file_path(const std::string& path);

// Reads the file (at local_file_path(path)) and nothing else; error texts name `path` as given.
// Only a regular file is opened. Damage inside the stream after the decoder is made ends or
// skips with a warning and keeps what was decoded; only a file with no decodable frame fails.
std::expected<DecodedAudio, std::string> decode_audio_file(const std::string& path);

struct AudioFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// An audio file opened for decoding. Every decode reads it from its start, through the handle
// opened here, so all of them see the same file even if its name is given to another meanwhile.
struct AudioFile {
  std::string path;  // as given; error texts name it
  std::unique_ptr<std::FILE, AudioFileCloser> file;
};

// Opens the file at local_file_path(path) when it is a regular file.
std::expected<AudioFile, std::string> open_audio_file(const std::string& path);

// Takes the next consecutive piece of the 16 kHz signal; false stops the decode.
using SignalSink = std::function<bool(std::span<const float> samples)>;

// Whether a decode logs the damage it meets, or was preceded by one of the same file that did.
enum class DecodeWarnings : std::uint8_t { Logged, Muted };

// Decodes the whole file as decode_audio_file does, with the same errors, handing the signal to
// `sink` as it is made; only a frame's worth is held at a time. The number of samples handed over.
std::expected<std::uint64_t, std::string> stream_audio_file(AudioFile& file, const SignalSink& sink,
                                                            DecodeWarnings warnings = DecodeWarnings::Logged);

}  // namespace kavel
