#include "models/internal/download.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include "core/clock.h"
#include "core/crypto.h"
#include "core/encoding.h"
#include "core/fault.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/threads.h"
#include "platform/shell.h"

namespace kavel {
namespace {

constexpr std::size_t kBlockSize = 65536;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr float kTransferCap = 99.9F;
constexpr float kConnectionErrorCap = 99.0F;

PoisonableMutex<ActiveDownloads>& active_downloads() {
  static PoisonableMutex<ActiveDownloads> registry;
  return registry;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string errno_text(int error) { return std::generic_category().message(error); }

std::uint64_t file_length_or_zero(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return 0;
  const auto length = std::filesystem::file_size(path, error);
  return error ? 0 : length;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

bool is_success(int status) { return status >= 200 && status <= 299; }

// The sizes a download of an entry may end at. Only the entries with a digest give an exact byte
// count; the others give a rounded display figure, some of them loosely (MiB counted as MB, or
// the size of another build of the file), so the file an entry fetches can be a good deal
// smaller or larger than its figure. A body outside half to twice the figure is not the entry's
// file.
struct ExpectedSize {
  std::uint64_t at_least = 0;
  std::uint64_t at_most = 0;
};

ExpectedSize expected_download_size(std::uint64_t catalogue_size) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  return {catalogue_size - catalogue_size / 2, catalogue_size > kMost / 2 ? kMost : catalogue_size * 2};
}

// A size for a sentence shown to the user: "80.5 MB", "1.9 GB", "4000 bytes".
std::string describe_size(std::uint64_t bytes) {
  if (bytes >= 1'000'000'000) return fmt::format("{:.1f} GB", static_cast<double>(bytes) / 1e9);
  if (bytes >= 1'000'000) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
  return fmt::format("{} bytes", bytes);
}

// How one attempt of the transfer ended, when not with the whole body in the file.
enum class Stop { None, Paused, Cancelled, Failed, Restart, AlreadyComplete };

// One running download: its context, the bytes in the partial file and the event pacing.
class Download {
 public:
  explicit Download(ModelDownloadContext context)
      : ctx_(std::move(context)), expected_size_(expected_download_size(ctx_.total_size)) {}

  // The event that ends the download, for the caller to send once it has left the registry.
  std::optional<ModelDownloadProgress> run() {
    log_info(kModelsLogTarget, "Starting background model download", {{"model", ctx_.filename}, {"url", ctx_.url}});
    existing_ = file_length_or_zero(ctx_.partial_path);
    if (fits_on_disk() && transfer()) finish();
    file_.reset();
    return std::move(final_event_);
  }

 private:
  // --- events ---

  ModelDownloadProgress progress(std::string_view status, std::uint64_t bytes, float percentage,
                                 std::optional<std::string> error = {}) const {
    return {ctx_.model_id, ctx_.filename, bytes, ctx_.total_size, percentage, std::string(status), std::move(error)};
  }

  void send(std::string_view status, std::uint64_t bytes, float percentage) {
    (void)emit_model_download_progress(progress(status, bytes, percentage));
  }

  void end_with(std::string_view status, std::uint64_t bytes, float percentage, std::optional<std::string> error = {}) {
    final_event_ = progress(status, bytes, percentage, std::move(error));
  }

  float percent_so_far() const { return capped_percentage(bytes_, ctx_.total_size, kTransferCap); }

  void fail(const std::string& message, std::uint64_t bytes, float percentage) {
    log_error(kModelsLogTarget, "", {{"err_msg", message}});
    end_with("error", bytes, percentage, message);
  }

  void fail_and_delete(const std::string& message) {
    remove_quietly(ctx_.partial_path);
    fail(message, 0, 0.0F);
  }

  void end_cancelled() {
    log_info(kModelsLogTarget, "Model download cancelled by user", {{"model", ctx_.filename}});
    file_.reset();
    remove_quietly(ctx_.partial_path);
    end_with("not_downloaded", 0, 0.0F);
  }

  // --- bounds ---

  // Checked before anything is fetched; the writes still report a disk that fills up meanwhile.
  bool fits_on_disk() {
    const std::uint64_t needed = ctx_.total_size > existing_ ? ctx_.total_size - existing_ : 0;
    std::error_code error;
    const auto space = std::filesystem::space(ctx_.partial_path.parent_path(), error);
    if (error || space.available >= needed) return true;
    fail(fmt::format("Not enough free disk space for this model: it needs {} more and only {} are free",
                     describe_size(needed), describe_size(space.available)),
         existing_, 0.0F);
    return false;
  }

  bool plausible_total(std::uint64_t total) const {
    return total >= expected_size_.at_least && total <= expected_size_.at_most;
  }

  // A file of a size the entry cannot have is not fetched at all; the partial file stays as it was.
  void refuse_total(std::uint64_t total) {
    fail(fmt::format("The file on the server is {}, which does not match this model (about {})", describe_size(total),
                     describe_size(ctx_.total_size)),
         existing_, 0.0F);
  }

  // --- transfer ---

  // False when the download ended during the transfer (every event already sent).
  bool transfer() {
    // A 206 that starts elsewhere than the partial file's end is of no use: start over once from
    // byte 0, without a Range header.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const Stop stop = transfer_once();
      if (stop == Stop::Restart) {
        file_.reset();
        remove_quietly(ctx_.partial_path);
        existing_ = 0;
        continue;
      }
      return stop == Stop::None || stop == Stop::AlreadyComplete;
    }
    fail(fmt::format("Network read error: {}", "the server did not send the requested range"), existing_, 0.0F);
    return false;
  }

  Stop transfer_once() {
    stop_ = Stop::None;
    head_seen_ = false;
    expected_length_.reset();
    if (existing_ > 0) {
      log_info(kModelsLogTarget, "Resuming partial model download with Range header", {{"offset", std::to_string(existing_)}});
    }
    HttpRequest request;
    request.url = ctx_.url;
    request.connect_timeout = kConnectTimeout;
    // A stall bound, not an overall time-out: a healthy download of a large model takes minutes.
    request.low_speed_limit = LowSpeedLimit{1, std::chrono::seconds(30)};
    request.max_redirects = 10;
    bytes_ = existing_;
    auto result = http_download(
        request, existing_, [this](std::string_view chunk) { return on_chunk(chunk); },
        [this](const DownloadHead& head) { return on_head(head); }, [this] { return go_on(); });
    if (!result) {
      if (!head_seen_) {
        fail(fmt::format("Connection error: {}", result.error()), existing_,
             capped_percentage(existing_, ctx_.total_size, kConnectionErrorCap));
      } else {
        file_.reset();
        fail(fmt::format("Network read error: {}", result.error()), bytes_, percent_so_far());
      }
      return Stop::Failed;
    }
    if (result->end == DownloadEnd::ErrorStatus) return on_error_status(result->head);
    if (result->end == DownloadEnd::HeadTooLarge) {
      fail("The server's answer was refused: one of its headers is longer than 100 KB", existing_, 0.0F);
      return Stop::Failed;
    }
    if (stop_ != Stop::None) return stop_;
    // The flags are read before every read, also the one that finds the end of the body.
    if (const Stop flagged = check_flags(); flagged != Stop::None) return flagged;
    // Buffered bytes reach the disk at the close, so its failure is a write failure too.
    if (file_ && std::fclose(file_.release()) != 0) {
      fail(fmt::format("Disk write error: {}", errno_text(errno)), bytes_, percent_so_far());
      return Stop::Failed;
    }
    return check_length();
  }

  bool on_head(const DownloadHead& head) {
    head_seen_ = true;
    if (!is_success(head.status)) return false;
    if (head.status == 206) {
      const auto& range = head.content_range;
      if (!range || range->first != existing_) {
        stop_ = Stop::Restart;
        return false;
      }
      // Without the complete length, the range's end is where the file ends.
      expected_length_ = range->complete_length.value_or(range->last + 1);
    } else {
      expected_length_ = head.content_length;
    }
    if (expected_length_ && !plausible_total(*expected_length_)) {
      refuse_total(*expected_length_);
      stop_ = Stop::Failed;
      return false;
    }
    write_limit_ = expected_length_.value_or(expected_size_.at_most);
    // A server that ignores the Range header sends the whole file: it replaces the partial one.
    const bool truncate = head.status != 206 && existing_ > 0;
    if (truncate) {
      existing_ = 0;
      bytes_ = 0;
    }
    file_.reset(std::fopen(ctx_.partial_path.c_str(), truncate || existing_ == 0 ? "wb" : "ab"));
    if (!file_) {
      fail(fmt::format("Failed to open file for writing: {}", errno_text(errno)), existing_, 0.0F);
      stop_ = Stop::Failed;
      return false;
    }
    last_event_ = mono_now();
    stop_ = check_flags();
    return stop_ == Stop::None;
  }

  Stop check_flags() {
    if (ctx_.flags->cancel.load()) {
      end_cancelled();
      return Stop::Cancelled;
    }
    if (ctx_.flags->pause.load()) {
      log_info(kModelsLogTarget, "Model download paused",
               {{"model", ctx_.filename}, {"downloaded_bytes", std::to_string(bytes_)}});
      file_.reset();
      end_with("paused", bytes_, percent_so_far());
      return Stop::Paused;
    }
    return Stop::None;
  }

  // Asked by the client also while the server sends nothing, so that a pause or cancel does not
  // wait for a stalled connection to time out.
  bool go_on() {
    if (stop_ == Stop::None) stop_ = check_flags();
    return stop_ == Stop::None;
  }

  bool on_chunk(std::string_view chunk) {
    // The flags are read before each piece is taken, so a pause or cancel takes effect within one.
    stop_ = check_flags();
    if (stop_ != Stop::None) return false;
    if (chunk.size() > write_limit_ - bytes_) {
      stop_ = Stop::Failed;
      file_.reset();
      fail_and_delete(overrun_message(bytes_ + chunk.size()));
      return false;
    }
    // Flushed piece by piece: the partial file's length is the count of bytes fetched so far.
    if (std::fwrite(chunk.data(), 1, chunk.size(), file_.get()) != chunk.size() || std::fflush(file_.get()) != 0) {
      const int error = errno;
      file_.reset();
      fail(fmt::format("Disk write error: {}", errno_text(error)), bytes_, percent_so_far());
      stop_ = Stop::Failed;
      return false;
    }
    bytes_ += chunk.size();
    const auto now = mono_now();
    if (now - last_event_ > kProgressInterval) {
      last_event_ = now;
      send("downloading", bytes_, percent_so_far());
    }
    return true;
  }

  Stop on_error_status(const DownloadHead& head) {
    const std::string message = fmt::format("HTTP error: {} {}", head.status, reason_phrase(head.status));
    if (head.status == 416 && existing_ > 0) {
      // The partial file already holds the whole file when the server's length equals it.
      if (head.unsatisfied_range_length == existing_) {
        if (plausible_total(existing_)) return Stop::AlreadyComplete;
        refuse_total(existing_);
        return Stop::Failed;
      }
      // Otherwise it can never be resumed: every later start would fail the same way.
      remove_quietly(ctx_.partial_path);
      fail(message, 0, 0.0F);
      return Stop::Failed;
    }
    fail(message, existing_, 0.0F);
    return Stop::Failed;
  }

  std::string overrun_message(std::uint64_t received) const {
    if (expected_length_) {
      return fmt::format("Downloaded file is longer than announced (expected {} bytes, received {})", *expected_length_,
                         received);
    }
    return fmt::format("Download stopped: the server sent more than {}, which does not match this model (about {})",
                       describe_size(expected_size_.at_most), describe_size(ctx_.total_size));
  }

  // The body must end where the reply said the file ends, or, when it said nothing, at a size the
  // entry can have (on_chunk already stopped anything longer). What arrived is kept for a resume.
  Stop check_length() {
    if (expected_length_) {
      if (bytes_ == *expected_length_) return Stop::None;
      fail(fmt::format("Network read error: the transfer ended after {} of {} bytes", bytes_, *expected_length_), bytes_,
           percent_so_far());
      return Stop::Failed;
    }
    if (bytes_ >= expected_size_.at_least) return Stop::None;
    fail(fmt::format("Network read error: the connection closed after {} bytes, but this model is about {}", bytes_,
                     describe_size(ctx_.total_size)),
         bytes_, percent_so_far());
    return Stop::Failed;
  }

  // --- verify and install ---

  void finish() {
    log_info(kModelsLogTarget, "Download transfer completed. Verifying SHA-256 checksum", {{"model", ctx_.filename}});
    send("verifying", bytes_, 100.0F);
    if (ctx_.expected_sha256.empty()) {
      log_info(kModelsLogTarget, "No SHA-256 checksum listed for this model; file accepted unverified",
               {{"model", ctx_.filename}});
    } else {
      auto digest = sha256_file_hex(ctx_.partial_path);
      if (!digest) {
        fail(fmt::format("Hash verification error: {}", digest.error()), bytes_, 100.0F);
        return;
      }
      if (!equal_ignoring_case(*digest, ctx_.expected_sha256)) {
        fail_and_delete(
            fmt::format("SHA-256 checksum mismatch (expected {}, calculated {})", ctx_.expected_sha256, *digest));
        return;
      }
      log_info(kModelsLogTarget, "SHA-256 checksum verified successfully", {{"model", ctx_.filename}});
    }
    // A delete of the model while it was being verified must not find it installed afterwards.
    if (ctx_.flags->cancel.load()) {
      end_cancelled();
      return;
    }
    std::error_code error;
    std::filesystem::rename(ctx_.partial_path, ctx_.final_path, error);
    if (error) {
      fail(fmt::format("Failed to rename model file: {}", error.message()), bytes_, 100.0F);
      return;
    }
    end_with("ready", bytes_, 100.0F);
  }

  static bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
      return lower(x) == lower(y);
    });
  }

  ModelDownloadContext ctx_;
  ExpectedSize expected_size_;
  std::uint64_t write_limit_ = 0;  // the most the partial file may hold in this attempt
  std::optional<ModelDownloadProgress> final_event_;
  std::uint64_t existing_ = 0;  // bytes in the partial file when the current attempt began
  std::uint64_t bytes_ = 0;     // bytes in the partial file now
  std::optional<std::uint64_t> expected_length_;
  File file_;
  MonoClock::time_point last_event_{};
  bool head_seen_ = false;
  Stop stop_ = Stop::None;
};

bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Removes the worker's entry; true when a start came while it was stopping and the model is
// still not installed: the entry then stays, under fresh flags that `context` now holds, for the
// worker that takes over, so no other start can slip in between.
bool leave_registry(ModelDownloadContext& context, bool may_hand_over) {
  auto registry = lock_active_downloads();
  const auto found = registry->find(context.model_id);
  // Only this worker's own entry: a later start may already have registered new flags.
  if (found == registry->end() || found->second != context.flags) return false;
  if (may_hand_over && found->second->start_again && !file_exists(context.final_path)) {
    context.flags = std::make_shared<DownloadFlags>();
    found->second = context.flags;
    return true;
  }
  registry->erase(found);
  return false;
}

// Runs the start that came while the previous worker was stopping.
void hand_over(ModelDownloadContext context) {
  auto started = spawn_download_worker(context);
  if (started) return;
  leave_registry(context, false);
  const std::string message = fmt::format("Failed to spawn download thread: {}", started.error());
  log_error(kModelsLogTarget, "", {{"err_msg", message}});
  (void)emit_model_download_progress({context.model_id, context.filename, file_length_or_zero(context.partial_path),
                                      context.total_size, 0.0F, "error", message});
}

}  // namespace

PoisonableMutex<ActiveDownloads>::Guard lock_active_downloads() {
  auto guard = active_downloads().lock();
  if (!guard) throw_fault("mutex lock");
  return std::move(*guard);
}

std::filesystem::path model_final_path(const std::filesystem::path& models_folder, const ModelInfo& model) {
  return models_folder / model.filename;
}

std::filesystem::path model_partial_path(const std::filesystem::path& models_folder, const ModelInfo& model) {
  return models_folder / fmt::format("{}.part", model.filename);
}

ModelDownloadContext make_download_context(const ModelInfo& model, const std::filesystem::path& models_folder,
                                           DownloadFlagsHandle flags) {
  return {model.id,
          model.filename,
          model.url,
          model.sha256,
          model_partial_path(models_folder, model),
          model_final_path(models_folder, model),
          std::move(flags),
          model.size_bytes};
}

nlohmann::ordered_json model_download_progress_json(const ModelDownloadProgress& progress) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["model_id"] = progress.model_id;
  out["filename"] = progress.filename;
  out["downloaded_bytes"] = progress.downloaded_bytes;
  out["total_bytes"] = progress.total_bytes;
  out["percentage"] = f32_json(progress.percentage);
  out["status"] = progress.status;
  out["error_message"] = progress.error_message ? nlohmann::ordered_json(*progress.error_message) : nullptr;
  return out;
}

std::expected<void, std::string> emit_model_download_progress(const ModelDownloadProgress& progress) {
  return platform::emit_event(kModelDownloadProgressEvent, to_json_compact(model_download_progress_json(progress)));
}

float capped_percentage(std::uint64_t bytes, std::uint64_t total, float cap) {
  if (total == 0) return 0.0F;
  const float percent = static_cast<float>(bytes) / static_cast<float>(total) * 100.0F;
  return std::min(percent, cap);
}

std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::unexpected(fmt::format("Failed to open file for hashing: {}", errno_text(errno)));
  Sha256 hash;
  auto block = std::make_unique<std::uint8_t[]>(kBlockSize);
  while (true) {
    const std::size_t read = std::fread(block.get(), 1, kBlockSize, file.get());
    if (read > 0) hash.update(std::span<const std::uint8_t>(block.get(), read));
    if (read < kBlockSize) {
      if (std::ferror(file.get())) {
        return std::unexpected(fmt::format("Failed to read file chunk for hashing: {}", errno_text(errno)));
      }
      break;
    }
  }
  auto digest = hash.finish();
  if (!digest) return std::unexpected(fmt::format("Failed to read file chunk for hashing: {}", digest.error()));
  return to_hex(std::span<const std::uint8_t>(*digest));
}

void run_model_download(ModelDownloadContext context) {
  ModelDownloadContext next = context;
  std::optional<ModelDownloadProgress> last_event;
  try {
    last_event = Download(std::move(context)).run();
  } catch (...) {
    // The entry goes whichever way the worker ends, an exception included.
    leave_registry(next, false);
    throw;
  }
  // The registry first: a start prompted by the last event must not find this worker still there.
  const bool handed_over = leave_registry(next, true);
  if (last_event) (void)emit_model_download_progress(*last_event);
  if (handed_over) hand_over(std::move(next));
}

std::expected<void, std::string> spawn_download_worker(ModelDownloadContext context) {
  std::string name = fmt::format("kavel-dl-{}", context.model_id);
  return spawn_named(std::move(name), [context = std::move(context)]() mutable { run_model_download(std::move(context)); });
}

}  // namespace kavel
