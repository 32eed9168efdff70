#pragma once
// FFmpeg's functions as the decoder calls them. They are looked up in FFmpeg's libraries when the
// first file is decoded instead of being linked: only audio files need them, and linked they
// would cost every start of the application their loading.
//
//     auto api = ffmpeg_api();              // loads the libraries once
//     if (!api) return std::unexpected(api.error());
//     ffmpeg().avformat_open_input(...);    // afterwards, on any thread that got the table
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

#include <expected>
#include <string>

namespace kavel {

// X(library, function) for every function the decoder calls.
#define KAVEL_FFMPEG_FUNCTIONS(X)                                                                           \
  X(util, av_strerror) X(util, av_log_format_line2) X(util, av_log_set_callback) X(util, av_malloc)         \
  X(util, av_free) X(util, av_freep) X(util, av_dict_set) X(util, av_dict_free) X(util, av_frame_alloc)     \
  X(util, av_frame_free) X(util, av_frame_unref) X(util, av_sample_fmt_is_planar)                           \
  X(util, av_get_packed_sample_fmt) X(codec, avcodec_find_decoder) X(codec, avcodec_alloc_context3)         \
  X(codec, avcodec_parameters_to_context) X(codec, avcodec_open2) X(codec, avcodec_free_context)            \
  X(codec, avcodec_send_packet) X(codec, avcodec_receive_frame) X(codec, av_packet_alloc)                   \
  X(codec, av_packet_free) X(codec, av_packet_unref) X(codec, av_get_bits_per_sample)                       \
  X(format, avio_alloc_context) X(format, avio_context_free)                                                \
  X(format, avformat_alloc_context) X(format, avformat_open_input) X(format, avformat_find_stream_info)     \
  X(format, avformat_close_input) X(format, av_read_frame)

// The file names of the libraries, of the major versions whose headers the decoder is built with.
struct FfmpegLibraries {
  const char* util;
  const char* codec;
  const char* format;
};
inline constexpr FfmpegLibraries kFfmpegLibraries = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

struct FfmpegApi {
#define KAVEL_FFMPEG_MEMBER(library, function) decltype(&::function) function = nullptr;
  KAVEL_FFMPEG_FUNCTIONS(KAVEL_FFMPEG_MEMBER)
#undef KAVEL_FFMPEG_MEMBER
};

// Loads the libraries and finds every function; fails with "Failed to load the audio decoder: "
// and the system's text, which names the missing library or function.
std::expected<FfmpegApi, std::string> load_ffmpeg_api(const FfmpegLibraries& libraries);

// The process's table, loaded from kFfmpegLibraries on the first call that succeeds; a failed
// load is tried again by the next call (the libraries may have been installed meanwhile).
std::expected<const FfmpegApi*, std::string> ffmpeg_api();

// The process's table, for code that runs after ffmpeg_api() succeeded.
const FfmpegApi& ffmpeg();

}  // namespace kavel
