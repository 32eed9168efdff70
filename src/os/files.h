#pragma once
// Opening files with the checks a plain stream open lacks. A file that is read whole must be a
// regular file: a named pipe blocks its reader until some writer comes, and a device such as
// /dev/zero never ends. A temporary file that is about to be renamed over the real one must be
// new: an existing file, or a link planted under its name, would send the bytes somewhere else.
//
// Like process.h these have no test double (tests use real files, pipes and links) and depend on
// nothing of the system's own, so core and every module can call them.
//
//     auto file = open_regular_file(path);        // std::FILE*, closed by the caller
//     auto temp = create_new_file(path.string() + ".", ".tmp");
//     const auto before = file_stamp(path);      // compare later: another stamp, another file
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavel::os {

// Opens `path` for reading, following links, when what it names is a regular file. Nothing else
// is waited on or read: a directory is refused with the system's "Is a directory", a named pipe,
// device or socket with "Not a regular file"; other failures carry the system's error text.
std::expected<std::FILE*, std::string> open_regular_file(const std::filesystem::path& path);

struct NewFile {
  std::FILE* file;  // open for writing; closed by the caller
  std::filesystem::path path;
};

// Creates a file that did not exist before, named `prefix`, a random part and `suffix`, for
// writing, with the usual permissions (what the process's file mode mask leaves of rw-rw-rw-).
// An existing name, a link under it included, is never opened: another random part is tried.
// Fails with the system's error text.
std::expected<NewFile, std::string> create_new_file(const std::string& prefix, std::string_view suffix);

// What tells one version of a file from another without reading it. A file replaced by a rename
// has another inode; one rewritten in place another change time (which no program can set back,
// unlike the modification time); both move on at the file system's timestamp granularity.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // since the Unix epoch, on the real-time clock
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of what `path` names (following links); none when it cannot be looked at, a missing
// file included.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace kavel::os
