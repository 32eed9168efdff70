#pragma once
// Whole-file reads and writes for the application's own JSON files (settings.json,
// history.json). A file is always replaced through a temporary file in the same folder and a
// rename, so a crash never leaves half a file; a file that exists but cannot be read is moved
// aside rather than overwritten, so nothing the user had is lost to a fall-back.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kavel {

enum class FileReadErrorKind {
  NotFound,  // nothing at the path: the only case that counts as "no file"
  Failed,    // anything else: a query, open or read failure, or text that is not UTF-8
};

struct FileReadError {
  FileReadErrorKind kind;
  std::string message;  // the system's error text
};

// Far above any file the application writes (settings with long lists, the history's recent
// entries), so that only what cannot be one of its files is refused.
inline constexpr std::size_t kTextFileReadLimit = std::size_t{64} << 20;

// The whole file as UTF-8 text. Only a regular file (after links) of at most kTextFileReadLimit
// bytes is read: a named pipe, a device or a larger file fails without being waited on or read
// whole.
std::expected<std::string, FileReadError> read_text_file(const std::filesystem::path& path);

enum class FileWriteStep {
  Create,  // the file could not be created (or the existing one may not be written)
  Write,   // writing, flushing or renaming into place failed
};

struct FileWriteError {
  FileWriteStep step;
  std::string message;  // the system's error text
};

// Replaces the file's content with `text`: the text goes to a new file "<name>.<random>.tmp"
// beside it, which is then renamed over the file. A read-only file is refused as the system would
// refuse truncating it. The temporary file is removed on failure. Writes are serialised
// process-wide.
std::expected<void, FileWriteError> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Removes what write_file_atomically leaves behind when the process dies between creating a
// temporary file and renaming it: for each name in `names`, the regular files of `folder` named
// "<name>.<8 hex digits>.tmp". Nothing else is touched (a link or folder under such a name, or any
// other file, stays). Returns how many were removed. Call only while no write can be under way.
std::size_t remove_stale_temporary_files(const std::filesystem::path& folder, std::span<const std::string_view> names);

// Moves the file to "<stem>.unreadable-<unix ms><extension>" in its folder (a counter is added
// when that name is taken) and returns the new path.
std::expected<std::filesystem::path, std::string> move_file_aside(const std::filesystem::path& path);

}  // namespace kavel
