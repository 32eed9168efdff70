#include "core/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// A kill between creating a temporary file and renaming it leaves "<name>.<8 hex>.tmp"; only
// those, for the names asked about and as regular files, are removed.
TEST(StaleTemporaryFiles, OnlyTheWritersOwnLeftoversAreRemoved) {
  kavel::test::TempDir temp{"kavel-stale-tmp"};
  const fs::path dir = temp.path();
  struct Entry {
    std::string name;
    bool removed;
  };
  const std::vector<Entry> files{
      {"settings.json.0123abcd.tmp", true},  {"history.json.deadbeef.tmp", true},
      {"settings.json", false},              {"settings.json.0123ABCD.tmp", false},  // not our digits
      {"settings.json.tmp", false},          {"settings.json.0123abc.tmp", false},   // too short
      {"notes.json.0123abcd.tmp", false},    {"xsettings.json.0123abcd.tmp", false},
      {"settings.json.0123abcd.tmp.bak", false},
  };
  for (const auto& file : files) kavel::test::write_file_text(dir / file.name, "{}");
  fs::create_symlink(dir / "settings.json", dir / "settings.json.aaaaaaaa.tmp");
  fs::create_directory(dir / "history.json.bbbbbbbb.tmp");

  constexpr std::string_view kNames[] = {"settings.json", "history.json"};
  EXPECT_EQ(kavel::remove_stale_temporary_files(dir, kNames), 2u);
  for (const auto& file : files) EXPECT_EQ(fs::exists(dir / file.name), !file.removed) << file.name;
  EXPECT_TRUE(fs::is_symlink(dir / "settings.json.aaaaaaaa.tmp"));
  EXPECT_TRUE(fs::is_directory(dir / "history.json.bbbbbbbb.tmp"));
  EXPECT_EQ(kavel::remove_stale_temporary_files(dir / "missing", kNames), 0u);
}

}  // namespace
