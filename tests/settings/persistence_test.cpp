#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include "core/file_io.h"
#include "settings/settings_fixture.h"

namespace kavel {
namespace {

namespace fs = std::filesystem;
using test::find_record;
using test::NamedPipe;
using test::read_file_text;
using test::read_test_data;
using test::write_file_text;

class Persistence : public test::SettingsFixture {
 protected:
  // Every file of the configuration folder other than settings.json.
  std::vector<fs::path> other_files() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(config_dir())) {
      if (entry.path().filename() != "settings.json") out.push_back(entry.path());
    }
    return out;
  }
};

TEST_F(Persistence, FirstStartWritesTheDefaults) {
  LogCapture capture;
  EXPECT_EQ(load_settings(), default_settings());
  EXPECT_EQ(read_file_text(settings_file()), read_test_data("settings/defaults.json"));
  EXPECT_TRUE(capture.contains_text("No settings.json found at " + settings_file().string() + ". Creating with defaults."));
  EXPECT_TRUE(find_record(capture, "Successfully saved settings to disk"));
}

TEST_F(Persistence, LoadsTheFileAndLogsWhatItFound) {
  fs::create_directories(config_dir());
  write_file_text(settings_file(), read_test_data("settings/custom.json"));
  LogCapture capture;
  const AppSettings loaded = load_settings();
  EXPECT_EQ(loaded, *parse_settings(read_test_data("settings/custom.json")));
  auto record = find_record(capture, "Loaded persistent settings from disk");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->level, LogLevel::Info);
  EXPECT_EQ(record->field("path"), "\"" + settings_file().string() + "\"");
  EXPECT_EQ(record->field("mode"), "Toggle");
  EXPECT_EQ(record->field("mic"), R"(Some("Micro \"USB\" \\ 2\tin"))");
}

struct UnreadableCase {
  const char* name;
  std::string content;
  std::string warning;  // the text after "Failed to ... {path}: "
};

class UnreadableSettings : public Persistence, public ::testing::WithParamInterface<UnreadableCase> {};

// An unreadable file falls back to the defaults and is kept aside, byte for byte, before the
// first save can overwrite it.
TEST_P(UnreadableSettings, AreKeptAsideAndReplacedByTheDefaults) {
  const auto& c = GetParam();
  fs::create_directories(config_dir());
  write_file_text(settings_file(), c.content);
  LogCapture capture;
  EXPECT_EQ(load_settings(), default_settings());
  EXPECT_TRUE(capture.contains_text(c.warning)) << c.warning;
  auto aside = other_files();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(aside[0].filename().string().starts_with("settings.unreadable-"));
  EXPECT_EQ(aside[0].extension(), ".json");
  EXPECT_TRUE(capture.contains_text("Kept the unreadable settings file as " + aside[0].string()));

  ASSERT_TRUE(save_settings(default_settings()));
  EXPECT_EQ(read_file_text(aside[0]), c.content);
  EXPECT_EQ(read_file_text(settings_file()), read_test_data("settings/defaults.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSettings,
    ::testing::Values(
        UnreadableCase{"empty", "", "EOF while parsing a value at line 1 column 0. Falling back to defaults."},
        UnreadableCase{"missing_required", "{}", "missing field `hotkey` at line 1 column 2. Falling back to defaults."},
        UnreadableCase{"byte_order_mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1. Falling back to defaults."},
        UnreadableCase{"one_bad_value", R"({"hotkey":"F9","mode":"toggle","model_name":"m","is_paused":false,"mcp_port":-1})",
                       "invalid value: integer `-1`, expected u16"},
        UnreadableCase{"not_utf8", "{\"hotkey\":\"\xFF\"}", ": stream did not contain valid UTF-8. Falling back to defaults."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What lies under the name is no settings file at all: it is neither waited on nor read whole,
// and start-up goes on with the defaults while it is kept aside, as any unreadable file is.
struct NotAFileCase {
  const char* name;
  // Puts the thing at the path; what it returns lives until the test ends.
  std::function<std::shared_ptr<void>(const fs::path&)> make;
  std::string reason;
};

class SettingsThatAreNotAFile : public Persistence, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(SettingsThatAreNotAFile, AreKeptAsideAndStartUpGoesOnWithTheDefaults) {
  fs::create_directories(config_dir());
  const auto made = GetParam().make(settings_file());
  LogCapture capture;
  EXPECT_EQ(load_settings(), default_settings());
  EXPECT_TRUE(capture.contains_text("Failed to read " + settings_file().string() + ": " + GetParam().reason +
                                    ". Falling back to defaults."));
  auto aside = other_files();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(aside[0].filename().string().starts_with("settings.unreadable-"));
  ASSERT_TRUE(save_settings(default_settings()));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings_file())));
  EXPECT_EQ(saved(), default_settings());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsThatAreNotAFile,
    ::testing::Values(
        NotAFileCase{"link_to_dev_zero",
                     [](const fs::path& path) {
                       fs::create_symlink("/dev/zero", path);
                       return std::shared_ptr<void>();
                     },
                     "Not a regular file"},
        NotAFileCase{"named_pipe",
                     [](const fs::path& path) {
                       auto pipe = std::make_shared<NamedPipe>(path);
                       EXPECT_TRUE(pipe->created());
                       return std::shared_ptr<void>(pipe);
                     },
                     "Not a regular file"},
        NotAFileCase{"larger_than_any_settings_file",
                     [](const fs::path& path) {
                       write_file_text(path, "{");
                       fs::resize_file(path, kTextFileReadLimit + 1);  // sparse: costs no disk
                       return std::shared_ptr<void>();
                     },
                     "file is larger than 64 MiB"},
        NotAFileCase{"folder",
                     [](const fs::path& path) {
                       fs::create_directories(path);
                       return std::shared_ptr<void>();
                     },
                     "Is a directory"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Persistence, MessagesNameTheFile) {
  fs::create_directories(config_dir());
  write_file_text(settings_file(), "");
  LogCapture capture;
  load_settings();
  EXPECT_TRUE(capture.contains_text("Failed to parse " + settings_file().string() +
                                    ": EOF while parsing a value at line 1 column 0. Falling back to defaults."));
  write_file_text(settings_file(), "\xC3");
  load_settings();
  EXPECT_TRUE(capture.contains_text("Failed to read " + settings_file().string() + ": stream did not contain valid UTF-8"));
}

TEST_F(Persistence, WithoutAConfigFolderDefaultsAreUsedAndSavesFail) {
  break_config_dir();
  LogCapture capture;
  EXPECT_EQ(load_settings(), default_settings());
  EXPECT_TRUE(capture.contains_text("Failed to determine settings path: Failed to resolve app config directory: "
                                    "no roaming folder. Using in-memory defaults."));
  auto saved = save_settings(default_settings());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Failed to resolve app config directory: no roaming folder");
  EXPECT_FALSE(find_record(capture, "Successfully saved settings to disk"));
}

TEST_F(Persistence, AFolderDeletedWhileRunningIsCreatedAgain) {
  ASSERT_TRUE(save_settings(default_settings()));
  fs::remove_all(root_ / "config");
  AppSettings changed;
  changed.language = "fr";
  ASSERT_TRUE(save_settings(changed));
  EXPECT_EQ(saved(), changed);
}

TEST_F(Persistence, AReadOnlyFileIsNotReplaced) {
  ASSERT_TRUE(save_settings(default_settings()));
  fs::permissions(settings_file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  AppSettings changed;
  changed.language = "fr";
  LogCapture capture;
  auto result = save_settings(changed);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to write settings to " + settings_file().string() + ": Permission denied");
  EXPECT_EQ(saved(), default_settings());
  EXPECT_TRUE(other_files().empty());
  EXPECT_FALSE(find_record(capture, "Successfully saved settings to disk"));
}

// Files written by this process may not grow past `bytes` while it lives (a full disk, in effect).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

TEST_F(Persistence, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  ASSERT_TRUE(save_settings(default_settings()));
  AppSettings changed;
  changed.language = "fr";
  std::expected<void, std::string> result;
  {
    const FileSizeLimit full_disk(64);
    result = save_settings(changed);
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to write settings to " + settings_file().string() + ": File too large");
  EXPECT_EQ(read_file_text(settings_file()), read_test_data("settings/defaults.json"));
  EXPECT_TRUE(other_files().empty());
}

// A link planted under the temporary file's name is never written through: the save goes to a
// new file of its own.
TEST_F(Persistence, ASaveNeverWritesThroughAnExistingTemporaryName) {
  fs::create_directories(config_dir());
  const fs::path elsewhere = root_ / "elsewhere.txt";
  write_file_text(elsewhere, "not yours");
  fs::create_symlink(elsewhere, config_dir() / "settings.json.tmp");
  ASSERT_TRUE(save_settings(default_settings()));
  EXPECT_EQ(read_file_text(elsewhere), "not yours");
  EXPECT_EQ(read_file_text(settings_file()), read_test_data("settings/defaults.json"));
  EXPECT_TRUE(fs::is_symlink(config_dir() / "settings.json.tmp"));
  EXPECT_EQ(other_files().size(), 1u);  // the link, and nothing left of the save
}

TEST_F(Persistence, AnOlderSnapshotNeverOverwritesANewerOne) {
  AppSettings older_record;
  older_record.language = "de";
  const SettingsSnapshot older = take_snapshot(older_record);
  AppSettings newer_record;
  newer_record.language = "fr";
  const SettingsSnapshot newer = take_snapshot(newer_record);

  ASSERT_TRUE(save_settings(newer));
  ASSERT_TRUE(save_settings(older));  // its changes are already in the newer record
  EXPECT_EQ(saved()->language, "fr");
}

TEST_F(Persistence, ConcurrentSettersLeaveTheLastRecordOnDisk) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 20; ++i) {
        auto snapshot = change_settings(state_, [&](AppSettings& s) { s.language = std::to_string(t * 100 + i); });
        ASSERT_TRUE(snapshot);
        ASSERT_TRUE(save_settings(*snapshot));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(saved(), current());
  EXPECT_TRUE(other_files().empty());
}

TEST_F(Persistence, VoiceCommandChangesAreSavedAndBroadcast) {
  change_settings_and_notify(&state_, [](AppSettings& s) { s.is_paused = true; });
  const auto events = platform::fake::emitted_events();

  EXPECT_TRUE(current().is_paused);
  EXPECT_EQ(saved(), current());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "settings-updated");
  EXPECT_EQ(events[0].payload_json, settings_to_json(current()));  // the get_settings reply, byte for byte

  poison_settings_lock();
  change_settings_and_notify(&state_, [](AppSettings& s) { s.language = "de"; });
  change_settings_and_notify(nullptr, [](AppSettings& s) { s.language = "de"; });
  EXPECT_EQ(saved()->language, "auto");
  EXPECT_EQ(platform::fake::emitted_events().size(), 1u);
  platform::fake::set_emit_failure("no shell");
  EXPECT_FALSE(emit_settings_updated(default_settings()));  // the shell refuses
}

TEST(FileIo, OnlyAMissingFileCountsAsNotFound) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kavel-fileio-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(read_text_file(dir / "absent.json").error().kind, FileReadErrorKind::NotFound);
  EXPECT_EQ(read_text_file(dir).error().kind, FileReadErrorKind::Failed);
  fs::remove_all(dir);
}

// Every file the application reads whole (settings, history, the stored profile, the MCP token)
// goes through this reader: only a regular file, and only up to the limit, is read.
TEST(FileIo, OnlyRegularFilesWithinTheLimitAreRead) {
  const test::TempDir dir("kavel-fileio");
  const NamedPipe pipe(dir.path() / "pipe.json");
  ASSERT_TRUE(pipe.created());
  fs::create_symlink(pipe.path(), dir.path() / "link-to-pipe.json");
  fs::create_symlink("/dev/zero", dir.path() / "link-to-zero.json");
  write_file_text(dir.path() / "at-limit.json", "");
  fs::resize_file(dir.path() / "at-limit.json", kTextFileReadLimit);
  write_file_text(dir.path() / "over-limit.json", "");
  fs::resize_file(dir.path() / "over-limit.json", kTextFileReadLimit + 1);
  write_file_text(dir.path() / "regular.json", "{}");
  fs::create_symlink(dir.path() / "regular.json", dir.path() / "link-to-regular.json");
  const std::pair<fs::path, std::string> cases[] = {
      {pipe.path(), "Not a regular file"},
      {dir.path() / "link-to-pipe.json", "Not a regular file"},
      {dir.path() / "link-to-zero.json", "Not a regular file"},
      {"/dev/null", "Not a regular file"},
      {dir.path() / "over-limit.json", "file is larger than 64 MiB"},
      {dir.path() / "at-limit.json", ""},
      {dir.path() / "regular.json", ""},
      {dir.path() / "link-to-regular.json", ""},
  };
  for (const auto& [path, error] : cases) {
    SCOPED_TRACE(path.string());
    const auto read = read_text_file(path);
    if (error.empty()) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(read->size(), fs::file_size(path));
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind, FileReadErrorKind::Failed);
      EXPECT_EQ(read.error().message, error);
    }
  }
}

TEST(FileIo, AtomicWritesGoToANewTemporaryFileOfTheirOwn) {
  const test::TempDir dir("kavel-fileio");
  const fs::path target = dir.path() / "data.json";
  const fs::path victim = dir.path() / "victim.txt";
  write_file_text(victim, "keep me");
  fs::create_symlink(victim, dir.path() / "data.json.tmp");
  write_file_text(dir.path() / "data.json.old.tmp", "stale");
  ASSERT_TRUE(write_file_atomically(target, "first"));
  ASSERT_TRUE(write_file_atomically(target, "second"));
  EXPECT_EQ(read_file_text(target), "second");
  EXPECT_EQ(read_file_text(victim), "keep me");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data.json", "data.json.old.tmp", "data.json.tmp", "victim.txt"}));
}

}  // namespace
}  // namespace kavel
