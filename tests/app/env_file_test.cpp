#include "app/internal/env_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;

struct ParseCase {
  const char* label;
  const char* text;
  Entries entries;
  std::optional<std::size_t> bad_line;
};

Entries pairs(const kavel::EnvFileContents& contents) {
  Entries out;
  for (const auto& e : contents.entries) out.emplace_back(e.name, e.value);
  return out;
}

// HOME is "/home/env" for every case; nothing else is set.
std::optional<std::string> fixed_environment(const std::string& name) {
  if (name == "HOME") return "/home/env";
  return std::nullopt;
}

class EnvParse : public testing::TestWithParam<ParseCase> {};

TEST_P(EnvParse, ReadsEntriesUntilTheFirstBadLine) {
  const auto contents = kavel::parse_env_text(GetParam().text, fixed_environment);
  EXPECT_EQ(pairs(contents), GetParam().entries);
  EXPECT_EQ(contents.bad_line, GetParam().bad_line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EnvParse,
    testing::Values(
        ParseCase{"blank_comments_export",
                  "\n  # comment\nA=1\nexport B=two\n\t\nexport=3\n",
                  {{"A", "1"}, {"B", "two"}, {"export", "3"}},
                  std::nullopt},
        ParseCase{"bare_trimmed_with_comment",
                  "A =  spaced value  # note\nB=x#y\n",
                  {{"A", "spaced value"}, {"B", "x#y"}},
                  std::nullopt},
        ParseCase{"single_quotes_literal", "A='$HOME \\n #x'\n", {{"A", "$HOME \\n #x"}}, std::nullopt},
        ParseCase{"double_quotes_escape_and_expand",
                  "A=\"line\\nnext \\\"q\\\" $HOME ${HOME}/x \\$HOME\"\n",
                  {{"A", "line\nnext \"q\" /home/env /home/env/x $HOME"}},
                  std::nullopt},
        ParseCase{"expands_earlier_entries_and_unknown_to_empty",
                  "BASE=/srv\nDIR=$BASE/app\nMISSING=[${NOPE}]\nCOST=$ 5\n",
                  {{"BASE", "/srv"}, {"DIR", "/srv/app"}, {"MISSING", "[]"}, {"COST", "$ 5"}},
                  std::nullopt},
        ParseCase{"environment_wins_over_the_file",
                  "HOME=/file\nX=$HOME\n",
                  {{"HOME", "/file"}, {"X", "/home/env"}},
                  std::nullopt},
        ParseCase{"crlf_lines", "A=1\r\nB='2'\r\n", {{"A", "1"}, {"B", "2"}}, std::nullopt},
        // The third line is malformed: the first two entries stand, the rest is not read.
        ParseCase{"stops_at_missing_equals", "A=1\nB=2\nthis is not an entry\nC=3\n", {{"A", "1"}, {"B", "2"}}, 3},
        ParseCase{"stops_at_unterminated_quote", "A=\"open\nB=2\n", {}, 1},
        ParseCase{"stops_at_text_after_quote", "A='x' y\n", {}, 1}, ParseCase{"stops_at_bad_name", "1A=x\n", {}, 1},
        ParseCase{"stops_at_unclosed_brace", "A=${HOME\n", {}, 1},
        ParseCase{"stops_at_invalid_utf8", "A=1\nB=\xff\n", {{"A", "1"}}, 2}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

class TempTree : public testing::Test {
 protected:
  TempTree() { old_cwd_ = fs::current_path(); }
  ~TempTree() override { fs::current_path(old_cwd_); }
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  kavel::test::TempDir temp_{"kavel-env"};
  const fs::path root_ = temp_.path();
  fs::path old_cwd_;
};

TEST_F(TempTree, SearchSkipsAFolderNamedDotEnvAndTakesTheParentsFile) {
  fs::create_directories(root_ / "a" / "b" / ".env");
  write(root_ / "a" / ".env", "X=1\n");
  EXPECT_EQ(kavel::find_env_file(root_ / "a" / "b"), root_ / "a" / ".env");
  EXPECT_EQ(kavel::find_env_file(root_ / "a"), root_ / "a" / ".env");
}

TEST_F(TempTree, LoadingSetsOnlyUnsetVariables) {
  write(root_ / ".env",
        "KAVEL_ENV_TEST_NEW=from-file\nKAVEL_ENV_TEST_OLD=from-file\nbroken line\nKAVEL_ENV_TEST_LATE=x\n");
  fs::create_directories(root_ / "sub");
  fs::current_path(root_ / "sub");
  ::setenv("KAVEL_ENV_TEST_OLD", "from-env", 1);
  ::unsetenv("KAVEL_ENV_TEST_NEW");
  ::unsetenv("KAVEL_ENV_TEST_LATE");

  EXPECT_EQ(kavel::load_env_file(), 1u);
  EXPECT_STREQ(std::getenv("KAVEL_ENV_TEST_NEW"), "from-file");
  EXPECT_STREQ(std::getenv("KAVEL_ENV_TEST_OLD"), "from-env");
  EXPECT_EQ(std::getenv("KAVEL_ENV_TEST_LATE"), nullptr);
  ::unsetenv("KAVEL_ENV_TEST_NEW");
  ::unsetenv("KAVEL_ENV_TEST_OLD");
}

}  // namespace
