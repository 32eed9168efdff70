#include "file_transcribe/internal/decode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "audio/audio.h"
#include "core/log.h"
#include "core/service_url.h"
#include "file_transcribe/internal/ffmpeg.h"
#include "os/files.h"

namespace kavel {
namespace {

constexpr int kIoBufferSize = 64 * 1024;
constexpr std::uint32_t kTargetRate = 16000;

// Only audio containers may be opened: playlist and concatenation demuxers would read other
// files, or the network, named inside the user's file.
constexpr const char* kContainerWhitelist = "wav,aiff,caf,mov,mp4,m4a,ogg,matroska,webm,flac,mp3,aac";

std::string av_error_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ffmpeg().av_strerror(error, text, sizeof text);
  return text;
}

// Set on a thread while it only measures a file: the decode that follows meets the same damage
// and tells it, and the log would otherwise tell every skipped frame twice.
thread_local bool warnings_muted = false;

class WarningsMuted {
 public:
  explicit WarningsMuted(bool mute) : previous_(warnings_muted) { warnings_muted = previous_ || mute; }
  ~WarningsMuted() { warnings_muted = previous_; }
  WarningsMuted(const WarningsMuted&) = delete;
  WarningsMuted& operator=(const WarningsMuted&) = delete;

 private:
  bool previous_;
};

void warn(const std::string& text) {
  if (!warnings_muted) log_warn(kFileTranscribeLogTarget, text);
}

// FFmpeg's own messages go through our log under their own target. Its errors are about the
// user's file, which the decode reports itself, so they are warnings here; its verbose and
// debug output is dropped, as it can quote tags and header bytes of the file.
constexpr const char* kFfmpegLogTarget = "kavel_lib::ffmpeg";

std::optional<LogLevel> ffmpeg_log_level(int level) {
  if (level <= AV_LOG_FATAL) return LogLevel::Error;
  if (level <= AV_LOG_WARNING) return LogLevel::Warn;
  if (level <= AV_LOG_INFO) return LogLevel::Debug;
  return std::nullopt;
}

void route_ffmpeg_log(void* context, int level, const char* format, va_list arguments) {
  // Whether the next piece starts a line and so gets the "[component @ address]" prefix.
  thread_local int print_prefix = 1;
  const auto mapped = warnings_muted ? std::nullopt : ffmpeg_log_level(level);
  if (!mapped) {
    // Not formatted, but a dropped piece still decides whether the next one starts a line.
    const std::string_view text = format != nullptr ? format : "";
    print_prefix = text.ends_with('\n') ? 1 : 0;
    return;
  }
  char line[1024];
  ffmpeg().av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
  log_engine_text(*mapped, kFfmpegLogTarget, line);
}

void install_ffmpeg_log_routing() {
  static std::once_flag installed;
  std::call_once(installed, [] { ffmpeg().av_log_set_callback(route_ffmpeg_log); });
}

bool is_io_end(int error) { return error == AVERROR_EOF || error == AVERROR(EIO); }

bool is_cancelled(const DecodeOptions& options) { return options.cancelled && options.cancelled(); }

// What FFmpeg's reads go through: our own file handle, so the path is never taken as a protocol
// URL, and the cancel check, so that no pass (the probe and the stream analysis included) reads
// on once the job is cancelled.
struct FileReader {
  std::FILE* file;
  const DecodeOptions* options;
};

int read_file(void* opaque, std::uint8_t* buffer, int size) {
  const auto* reader = static_cast<const FileReader*>(opaque);
  if (is_cancelled(*reader->options)) return AVERROR_EXIT;
  const std::size_t read = std::fread(buffer, 1, static_cast<std::size_t>(size), reader->file);
  if (read == 0) return std::ferror(reader->file) ? AVERROR(EIO) : AVERROR_EOF;
  return static_cast<int>(read);
}

std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
  auto* file = static_cast<const FileReader*>(opaque)->file;
  if (whence & AVSEEK_SIZE) {
    const auto here = ftello(file);
    if (fseeko(file, 0, SEEK_END) != 0) return AVERROR(errno);
    const auto size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size;
  }
  if (fseeko(file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ftello(file);
}

struct IoContextDeleter {
  void operator()(AVIOContext* io) const {
    ffmpeg().av_freep(&io->buffer);
    ffmpeg().avio_context_free(&io);
  }
};
struct FormatDeleter {
  void operator()(AVFormatContext* format) const { ffmpeg().avformat_close_input(&format); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* codec) const { ffmpeg().avcodec_free_context(&codec); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { ffmpeg().av_packet_free(&packet); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { ffmpeg().av_frame_free(&frame); }
};

// Everything one decode holds, released in reverse order on every path.
struct Input {
  FileReader reader;
  std::unique_ptr<AVIOContext, IoContextDeleter> io;
  std::unique_ptr<AVFormatContext, FormatDeleter> format;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec;
};

std::expected<void, std::string> open_container(Input& input, const std::string& path) {
  const FfmpegApi& av = ffmpeg();
  auto* buffer = static_cast<std::uint8_t*>(av.av_malloc(kIoBufferSize));
  if (buffer == nullptr) return std::unexpected(av_error_text(AVERROR(ENOMEM)));
  input.io.reset(av.avio_alloc_context(buffer, kIoBufferSize, 0, &input.reader, read_file, nullptr, seek_file));
  if (!input.io) {
    av.av_free(buffer);
    return std::unexpected(av_error_text(AVERROR(ENOMEM)));
  }
  AVFormatContext* format = av.avformat_alloc_context();
  if (format == nullptr) return std::unexpected(av_error_text(AVERROR(ENOMEM)));
  format->pb = input.io.get();
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av.av_dict_set(&options, "format_whitelist", kContainerWhitelist, 0);
  // The path names the file for the probe, whose extension serves as a hint; it is not opened.
  int opened = av.avformat_open_input(&format, path.c_str(), nullptr, &options);
  av.av_dict_free(&options);
  if (opened < 0) return std::unexpected(av_error_text(opened));  // frees `format` itself
  input.format.reset(format);
  // Some containers (a bare MP3 stream) declare the rate only in their first frames.
  if (const int found = av.avformat_find_stream_info(format, nullptr); found < 0) {
    return std::unexpected(av_error_text(found));
  }
  return {};
}

// The first audio track in container order with a codec; video and cover art are tracks too.
int first_audio_track(const AVFormatContext& format) {
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVCodecParameters* parameters = format.streams[i]->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->codec_id != AV_CODEC_ID_NONE) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = static_cast<int>(kMaxResamplerInputRate);

bool is_pcm(AVCodecID codec) { return codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT; }

// A track whose header no recording can have. Its claims would otherwise size the work: a rate of
// 1 Hz makes 16000 output samples of every input sample, and a block alignment far above what the
// channels need makes packets (and frames) of that size.
std::optional<std::string> implausible_track(const AVCodecParameters& parameters) {
  const int rate = parameters.sample_rate;
  if (rate > 0 && (rate < kMinSampleRate || rate > kMaxSampleRate)) {
    return fmt::format("a sample rate of {} Hz is outside the {} to {} Hz of recorded audio", rate, kMinSampleRate,
                       kMaxSampleRate);
  }
  const int channels = parameters.ch_layout.nb_channels;
  const int bits = is_pcm(parameters.codec_id) ? ffmpeg().av_get_bits_per_sample(parameters.codec_id) : 0;
  if (bits > 0 && bits % 8 == 0 && channels > 0 && parameters.block_align > 0 &&
      parameters.block_align != channels * bits / 8) {
    return fmt::format("a block alignment of {} bytes does not match {} channel(s) of {}-bit samples ({} bytes)",
                       parameters.block_align, channels, bits, channels * bits / 8);
  }
  return std::nullopt;
}

std::expected<void, std::string> open_decoder(Input& input, const AVCodecParameters& parameters) {
  const FfmpegApi& av = ffmpeg();
  const AVCodec* decoder = av.avcodec_find_decoder(parameters.codec_id);
  if (decoder == nullptr) return std::unexpected(av_error_text(AVERROR_DECODER_NOT_FOUND));
  input.codec.reset(av.avcodec_alloc_context3(decoder));
  if (!input.codec) return std::unexpected(av_error_text(AVERROR(ENOMEM)));
  if (const int copied = av.avcodec_parameters_to_context(input.codec.get(), &parameters); copied < 0) {
    return std::unexpected(av_error_text(copied));
  }
  // FFmpeg's own bound: a frame larger than this fails to decode instead of being allocated.
  input.codec->max_samples = kMaxFrameSamples;
  // Codecs that decode frames on several threads (FLAC among them) do so; FFmpeg picks the count.
  input.codec->thread_count = 0;
  input.codec->thread_type = FF_THREAD_FRAME;
  if (const int opened = av.avcodec_open2(input.codec.get(), decoder, nullptr); opened < 0) {
    return std::unexpected(av_error_text(opened));
  }
  return {};
}

// --- sample conversion: standard scaling, then the mean of each frame's channels ---

template <class T>
float scaled(T value) {
  if constexpr (std::is_same_v<T, std::uint8_t>) return static_cast<float>(value) / 128.0F - 1.0F;
  if constexpr (std::is_same_v<T, std::int16_t>) return static_cast<float>(value) / 32768.0F;
  if constexpr (std::is_same_v<T, std::int32_t>) return static_cast<float>(static_cast<double>(value) / 2147483648.0);
  if constexpr (std::is_same_v<T, std::int64_t>) return static_cast<float>(static_cast<double>(value) / 9223372036854775808.0);
  if constexpr (std::is_floating_point_v<T>) return static_cast<float>(value);
}

template <class T>
void append_mean(const AVFrame& frame, int channels, bool planar, std::vector<float>& out) {
  const auto samples = static_cast<std::size_t>(std::max(frame.nb_samples, 0));
  const float divisor = static_cast<float>(channels);
  const std::size_t start = out.size();
  out.resize(start + samples);
  float* written = out.data() + start;
  if (planar) {
    for (std::size_t i = 0; i < samples; ++i) {
      float sum = 0.0F;
      for (int c = 0; c < channels; ++c) sum += scaled(reinterpret_cast<const T*>(frame.extended_data[c])[i]);
      written[i] = sum / divisor;
    }
    return;
  }
  const T* data = reinterpret_cast<const T*>(frame.extended_data[0]);
  for (std::size_t i = 0; i < samples; ++i) {
    float sum = 0.0F;
    for (int c = 0; c < channels; ++c) sum += scaled(data[i * static_cast<std::size_t>(channels) + c]);
    written[i] = sum / divisor;
  }
}

// Each frame is averaged over its own channel count: a stream may change its layout midway
// (two MP3 files joined end to end), and the track header only tells the first.
void append_frame(const AVFrame& frame, std::vector<float>& out) {
  const int channels = std::max(frame.ch_layout.nb_channels, 1);
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = ffmpeg().av_sample_fmt_is_planar(format) != 0;
  switch (ffmpeg().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: append_mean<std::uint8_t>(frame, channels, planar, out); break;
    case AV_SAMPLE_FMT_S16: append_mean<std::int16_t>(frame, channels, planar, out); break;
    case AV_SAMPLE_FMT_S32: append_mean<std::int32_t>(frame, channels, planar, out); break;
    case AV_SAMPLE_FMT_S64: append_mean<std::int64_t>(frame, channels, planar, out); break;
    case AV_SAMPLE_FMT_FLT: append_mean<float>(frame, channels, planar, out); break;
    case AV_SAMPLE_FMT_DBL: append_mean<double>(frame, channels, planar, out); break;
    default: break;
  }
}

void count_buffer(DecodeCounters* counters, std::size_t samples) {
  if (counters != nullptr) counters->largest_buffer = std::max(counters->largest_buffer, samples);
}

// The resampler is fed this many samples at a time, so its output (16 times the input at most,
// from a 1 kHz source) stays small whatever a frame holds.
constexpr std::size_t kResampleSlice = 16384;

// Each decoded frame is averaged to mono, converted to 16 kHz at once and handed on, so only a
// frame's worth of the signal is held here and no second pass runs over it. The resampler
// converts in fixed chunks, so the signal does not depend on the frame sizes.
class SignalStream {
 public:
  SignalStream(std::uint32_t source_rate, const SignalSink& sink, DecodeCounters* counters)
      : source_rate_(source_rate), sink_(sink), counters_(counters) {}

  bool failed() const { return !error_.empty(); }
  bool stopped() const { return stopped_ || failed(); }
  bool decoded_any() const { return source_samples_ > 0; }

  void take(const AVFrame& frame) {
    if (stopped()) return;
    mono_.clear();
    append_frame(frame, mono_);
    count_buffer(counters_, static_cast<std::size_t>(std::max(frame.nb_samples, 0)) *
                                static_cast<std::size_t>(std::max(frame.ch_layout.nb_channels, 1)));
    source_samples_ += mono_.size();
    if (mono_.empty()) return;
    if (source_rate_ == kTargetRate) {
      hand_on(mono_);
      return;
    }
    if (!resampler_ && !open_resampler()) return;
    for (std::size_t start = 0; start < mono_.size() && !stopped(); start += kResampleSlice) {
      const std::span<const float> slice =
          std::span<const float>(mono_).subspan(start, std::min(kResampleSlice, mono_.size() - start));
      auto converted = resampler_process(*resampler_, slice);
      if (!converted) {
        error_ = fmt::format("Resampling error: {}", converted.error());
        return;
      }
      hand_on(*converted);
    }
  }

  // The number of samples handed on, once the resampler's tail has followed them.
  std::expected<std::uint64_t, std::string> finish() {
    if (failed()) return std::unexpected(error_);
    if (resampler_ && !stopped_) {
      auto tail = resampler_flush(*resampler_);
      if (!tail) return std::unexpected(fmt::format("Resampling flush error: {}", tail.error()));
      hand_on(*tail);
    }
    return handed_on_;
  }

 private:
  // Made with the first samples, so a file without any reports that rather than its rate.
  bool open_resampler() {
    auto created = create_resampler(source_rate_);
    if (!created) {
      error_ = fmt::format("Failed to create resampler: {}", created.error());
      return false;
    }
    resampler_ = std::move(*created);
    return true;
  }

  void hand_on(std::span<const float> samples) {
    count_buffer(counters_, samples.size());
    if (samples.empty()) return;
    handed_on_ += samples.size();
    stopped_ = !sink_(samples);
  }

  std::uint32_t source_rate_;
  const SignalSink& sink_;
  DecodeCounters* counters_;
  std::optional<Resampler16k> resampler_;
  std::vector<float> mono_;  // one frame at the source rate, reused
  std::uint64_t source_samples_ = 0;
  std::uint64_t handed_on_ = 0;
  bool stopped_ = false;
  std::string error_;
};

enum class Flow { Continue, Stop };

// What is done with each decoded frame.
using FrameSink = std::function<Flow(const AVFrame& frame)>;

// Takes every frame the decoder has ready.
Flow receive_frames(AVCodecContext& codec, AVFrame& frame, const FrameSink& sink, DecodeCounters* counters) {
  while (true) {
    const int received = ffmpeg().avcodec_receive_frame(&codec, &frame);
    if (received == AVERROR(EAGAIN)) return Flow::Continue;
    if (received == AVERROR_EOF || is_io_end(received)) return Flow::Stop;
    if (received == AVERROR_INVALIDDATA) {
      warn(fmt::format("Skipping corrupt audio frame: {}", av_error_text(received)));
      continue;
    }
    if (received < 0) {
      warn(fmt::format("Decode loop encountered: {}", av_error_text(received)));
      return Flow::Stop;
    }
    if (counters != nullptr) ++counters->frames;
    const Flow flow = sink(frame);
    ffmpeg().av_frame_unref(&frame);
    if (flow == Flow::Stop) return Flow::Stop;
  }
}

Flow decode_packet(AVCodecContext& codec, const AVPacket* packet, AVFrame& frame, const FrameSink& sink,
                   DecodeCounters* counters) {
  const int sent = ffmpeg().avcodec_send_packet(&codec, packet);
  if (sent == AVERROR_INVALIDDATA) {
    warn(fmt::format("Skipping corrupt audio frame: {}", av_error_text(sent)));
    return Flow::Continue;
  }
  if (is_io_end(sent)) return Flow::Stop;
  if (sent < 0) {
    warn(fmt::format("Decode loop encountered: {}", av_error_text(sent)));
    return Flow::Stop;
  }
  return receive_frames(codec, frame, sink, counters);
}

// Each packet of the track goes to `packet_sink`; one it does not take (false) is decoded and its
// frames go to `frame_sink`. The cancel check is asked before every packet.
void read_track(Input& input, int track, const DecodeOptions& options, const std::function<bool(const AVPacket&)>& packet_sink,
                const FrameSink& frame_sink) {
  const FfmpegApi& av = ffmpeg();
  std::unique_ptr<AVPacket, PacketDeleter> packet(av.av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av.av_frame_alloc());
  if (!packet || !frame) return;
  bool decoding = true;
  bool decoded_any = false;
  while (decoding) {
    if (is_cancelled(options)) return;
    const int read = av.av_read_frame(input.format.get(), packet.get());
    if (read < 0) {
      if (!is_io_end(read) && read != AVERROR_EXIT) warn(fmt::format("Format packet read warning: {}", av_error_text(read)));
      break;
    }
    if (options.counters != nullptr) ++options.counters->packets;
    if (packet->stream_index == track && !(packet_sink && packet_sink(*packet))) {
      decoded_any = true;
      decoding = decode_packet(*input.codec, packet.get(), *frame, frame_sink, options.counters) == Flow::Continue;
    }
    av.av_packet_unref(packet.get());
  }
  // AAC, Vorbis and MP3 decoders hold frames back until they are told the input has ended.
  if (decoding && decoded_any && !is_cancelled(options)) decode_packet(*input.codec, nullptr, *frame, frame_sink, options.counters);
}

// Opens the container at the file's start and the decoder of its first audio track: steps every
// pass over the file shares, with their errors.
std::expected<int, std::string> open_input(Input& input, AudioFile& file, const DecodeOptions& options) {
  if (auto loaded = ffmpeg_api(); !loaded) return std::unexpected(std::move(loaded.error()));
  install_ffmpeg_log_routing();
  std::FILE* handle = file.file.get();
  std::clearerr(handle);
  if (fseeko(handle, 0, SEEK_SET) != 0) {
    return std::unexpected(fmt::format("Failed to open audio file {}: {}", file.path, std::strerror(errno)));
  }
  input.reader = {handle, &options};
  if (auto opened = open_container(input, local_file_path(file.path)); !opened) {
    return std::unexpected(fmt::format("Unsupported audio format or corrupt container: {}", opened.error()));
  }
  const int track = first_audio_track(*input.format);
  if (track < 0) return std::unexpected(std::string("No playable audio track found in file"));
  const AVCodecParameters& parameters = *input.format->streams[track]->codecpar;
  if (auto refused = implausible_track(parameters)) {
    return std::unexpected(fmt::format("Unsupported audio format or corrupt container: {}", *refused));
  }
  if (auto opened = open_decoder(input, parameters); !opened) {
    return std::unexpected(fmt::format("Failed to instantiate decoder for track: {}", opened.error()));
  }
  return track;
}

std::uint64_t target_samples(double seconds) {
  // A header may claim any length; beyond about 30,000 years the figure only needs to be large.
  constexpr double kLargest = 1e16;
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::uint64_t>(std::min(seconds * kTargetRate, kLargest) + 0.5);
}

double in_seconds(std::int64_t ticks, AVRational time_base) {
  if (time_base.num <= 0 || time_base.den <= 0) return 0.0;
  return static_cast<double>(ticks) * time_base.num / time_base.den;
}

// The length the container states, unless it is only a guess from the bit rate (a bare MP3 or AAC
// stream without a header that counts its frames). PCM's bit rate is exact: its guess is the
// file's size in samples (a WAV file written as a stream, whose header leaves the size open).
std::optional<double> stated_seconds(const AVFormatContext& format, const AVStream& stream) {
  if (format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE && !is_pcm(stream.codecpar->codec_id)) {
    return std::nullopt;
  }
  if (stream.duration > 0) return in_seconds(stream.duration, stream.time_base);
  if (format.duration > 0) return static_cast<double>(format.duration) / AV_TIME_BASE;
  return std::nullopt;
}

}  // namespace

std::string local_file_path(const std::string& path) { return file_url_path(path).value_or(path); }

std::expected<AudioFile, std::string> open_audio_file(const std::string& path) {
  // A named pipe or a device would block the job's worker, and every job queued behind it, in
  // the open or the first read; only a regular file is opened.
  auto file = os::open_regular_file(local_file_path(path));
  if (!file) return std::unexpected(fmt::format("Failed to open audio file {}: {}", path, file.error()));
  return AudioFile{path, std::unique_ptr<std::FILE, AudioFileCloser>(*file)};
}

std::expected<std::uint64_t, std::string> audio_file_length(AudioFile& file, const DecodeOptions& options) {
  const WarningsMuted muted(true);
  Input input;
  const auto track = open_input(input, file, options);
  if (!track) return std::unexpected(track.error());
  const AVStream& stream = *input.format->streams[*track];
  if (const auto stated = stated_seconds(*input.format, stream)) return target_samples(*stated);
  // Counted: packets that carry their duration are added up without decoding; only the others are
  // decoded, and their frames counted, never averaged or resampled.
  double seconds = 0.0;
  read_track(
      input, *track, options,
      [&](const AVPacket& packet) {
        if (packet.duration <= 0) return false;
        seconds += in_seconds(packet.duration, stream.time_base);
        return true;
      },
      [&](const AVFrame& frame) {
        if (frame.sample_rate > 0) seconds += static_cast<double>(frame.nb_samples) / frame.sample_rate;
        return Flow::Continue;
      });
  return target_samples(seconds);
}

std::expected<std::uint64_t, std::string> stream_audio_file(AudioFile& file, const SignalSink& sink,
                                                            const DecodeOptions& options) {
  Input input;
  const auto track = open_input(input, file, options);
  if (!track) return std::unexpected(track.error());
  const AVCodecParameters& parameters = *input.format->streams[*track]->codecpar;
  const std::uint32_t rate = parameters.sample_rate > 0 ? static_cast<std::uint32_t>(parameters.sample_rate) : kTargetRate;
  SignalStream stream(rate, sink, options.counters);
  read_track(input, *track, options, {}, [&](const AVFrame& frame) {
    stream.take(frame);
    return stream.stopped() ? Flow::Stop : Flow::Continue;
  });
  if (!stream.decoded_any()) return std::unexpected(std::string("Audio file contains no decodable audio frames"));
  return stream.finish();
}

std::expected<DecodedAudio, std::string> decode_audio_file(const std::string& path) {
  auto file = open_audio_file(path);
  if (!file) return std::unexpected(std::move(file.error()));
  DecodedAudio audio;
  // Grown by what is decoded, never reserved by what the header claims.
  const auto keep = [&](std::span<const float> piece) {
    audio.samples.insert(audio.samples.end(), piece.begin(), piece.end());
    return true;
  };
  auto decoded = stream_audio_file(*file, keep);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  audio.duration_seconds = static_cast<double>(audio.samples.size()) / 16000.0;
  return audio;
}

}  // namespace kavel
