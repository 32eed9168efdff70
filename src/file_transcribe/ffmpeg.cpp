#include "file_transcribe/internal/ffmpeg.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>

#include "os/libraries.h"

namespace kavel {
namespace {

std::mutex& table_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Written once, under the mutex, and never changed afterwards.
std::optional<FfmpegApi>& table() {
  static std::optional<FfmpegApi> loaded;
  return loaded;
}

std::string load_error(const std::string& reason) { return fmt::format("Failed to load the audio decoder: {}", reason); }

}  // namespace

std::expected<FfmpegApi, std::string> load_ffmpeg_api(const FfmpegLibraries& libraries) {
  os::LoadedLibrary util{}, codec{}, format{};
  for (auto [name, library] : {std::pair{libraries.util, &util}, {libraries.codec, &codec}, {libraries.format, &format}}) {
    auto loaded = os::load_library(name);
    if (!loaded) return std::unexpected(load_error(loaded.error()));
    *library = *loaded;
  }
  FfmpegApi api;
#define KAVEL_FFMPEG_RESOLVE(library, function)                                   \
  if (auto address = os::library_function(library, #function); !address) { \
    return std::unexpected(load_error(address.error()));                          \
  } else {                                                                        \
    api.function = reinterpret_cast<decltype(api.function)>(*address);           \
  }
  KAVEL_FFMPEG_FUNCTIONS(KAVEL_FFMPEG_RESOLVE)
#undef KAVEL_FFMPEG_RESOLVE
  return api;
}

std::expected<const FfmpegApi*, std::string> ffmpeg_api() {
  std::lock_guard lock(table_mutex());
  if (!table()) {
    auto loaded = load_ffmpeg_api(kFfmpegLibraries);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    table() = *loaded;
  }
  return &*table();
}

const FfmpegApi& ffmpeg() { return *table(); }

}  // namespace kavel
