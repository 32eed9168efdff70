#pragma once
// Audio files to the signal the recogniser takes: 16 kHz mono 32-bit floats. FFmpeg reads the
// container and decodes the first audio track; the channels are averaged here and the rate is
// converted by the capture's resampler (audio/resampler.h). FFmpeg's libraries are loaded with
// the first decode, not at start.
//
//     auto audio = decode_audio_file("/home/me/talk.m4a");
//     if (audio) recognise(audio->samples);
//
// A long file need not be held whole: open it once, ask for its length (for progress only), then
// decode it as a stream, piece by piece, with a cancel check that every pass consults.
//
//     auto file = open_audio_file(path);
//     auto estimate = audio_file_length(*file, {.cancelled = stop});
//     auto samples = stream_audio_file(*file, [&](std::span<const float> piece) { ...; return true; },
//                                      {.cancelled = stop});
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

// Asked before every packet and every read of the file; true ends the decode there. Every step
// between two questions is bounded (a packet, a frame of at most kMaxFrameSamples), so a cancel
// is heard within milliseconds.
using CancelCheck = std::function<bool()>;

// The most samples (all channels) one decoded frame may hold: FLAC's largest frame, 65535
// samples of 8 channels. A larger one is damage, and decoding ends before it.
inline constexpr std::int64_t kMaxFrameSamples = 1 << 19;

// What a decode did so far, counted as it goes: memory and cancel latency in numbers.
struct DecodeCounters {
  std::uint64_t packets = 0;        // read from the container
  std::uint64_t frames = 0;         // decoded
  std::size_t largest_buffer = 0;   // the most samples one of the decode's own buffers held
};

struct DecodeOptions {
  CancelCheck cancelled = {};  // empty: never
  DecodeCounters* counters = nullptr;
};

// The length of the signal in 16 kHz samples, for progress only: what the container states
// (FLAC's sample count, WAV's data size, a duration in the header) or, where it states none or only
// guesses from the bit rate, what its packets add up to, counted without decoding where they carry
// their duration. A header can claim anything: never size an allocation or a loop by it. Fails as
// stream_audio_file fails on a file it cannot read; logs nothing (the decode that follows does).
std::expected<std::uint64_t, std::string> audio_file_length(AudioFile& file, const DecodeOptions& options = {});

// Decodes the whole file as decode_audio_file does, with the same errors, handing the signal to
// `sink` as it is made; only a frame's worth is held at a time. The number of samples handed over.
// A cancel ends it as the sink's false does: what was handed on stays handed on.
std::expected<std::uint64_t, std::string> stream_audio_file(AudioFile& file, const SignalSink& sink,
                                                            const DecodeOptions& options = {});

}  // namespace kavel
