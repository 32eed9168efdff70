#include "cleanup/internal/snippets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;
using namespace std::chrono_literals;

kavel::WallClock::time_point utc(std::int64_t unix_seconds) {
  return kavel::WallClock::time_point{std::chrono::seconds(unix_seconds)};
}

constexpr std::int64_t kSaturdayEvening = 1772917500;  // 2026-03-07 21:05:00 UTC

// The clipboard cleanup reads through its handle. The handle is filled once per process, so every
// test installs this same one and sets the text and the count itself.
struct FakeClipboard {
  std::optional<std::string> text;
  int reads = 0;
};
FakeClipboard& fake_clipboard() {
  static FakeClipboard clipboard;
  static const bool installed = kavel::init_cleanup_app_handle({.read_clipboard = [] {
    ++fake_clipboard().reads;
    return fake_clipboard().text;
  }});
  (void)installed;
  return clipboard;
}

// Local time is UTC, the user is "Ann", the clipboard holds "clip $1" and counts its reads.
class SnippetSeams : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("USERNAME", "Ann", 1);
    clipboard = {"clip $1", 0};
  }
  void TearDown() override { unsetenv("USERNAME"); }

  FakeClipboard& clipboard = fake_clipboard();
};

class Placeholders : public SnippetSeams, public testing::WithParamInterface<StageCase> {};

TEST_P(Placeholders, FillInTheValue) {
  kavel::VirtualClock clock{utc(kSaturdayEvening)};
  EXPECT_EQ(kavel::expand_snippet_placeholders(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Placeholders,
    testing::Values(StageCase{"{date}", "2026-03-07"}, StageCase{"{time}", "21:05"},
                    StageCase{"{time12}", "09:05 PM"}, StageCase{"{datetime}", "2026-03-07 21:05"},
                    StageCase{"{weekday}, {day} {month} {year} ({month_num})", "Saturday, 07 March 2026 (03)"},
                    StageCase{"{user} on {os} by {author}", "Ann on Windows 11 x64 by Kavel Dictation"},
                    StageCase{"[{clipboard}|{clip}]", "[clip $1|clip $1]"},
                    StageCase{"{DATE} {Time}", "2026-03-07 21:05"},
                    StageCase{"{dates} {foo} {time12x} {date", "{dates} {foo} {time12x} {date"}));

TEST_F(SnippetSeams, TwelveHourClockShowsMidnightAndNoonAsTwelve) {
  for (const auto& [seconds, expected] : {std::pair{kSaturdayEvening - 21 * 3600, "12:05 AM"},
                                          std::pair{kSaturdayEvening - 9 * 3600 - 300, "12:00 PM"}}) {
    kavel::VirtualClock clock{utc(seconds)};
    EXPECT_EQ(kavel::expand_snippet_placeholders("{time12}"), expected);
  }
}

TEST_F(SnippetSeams, EveryUuidPlaceholderGetsItsOwnIdentifier) {
  const std::string text = kavel::expand_snippet_placeholders("{uuid} {UUID}");
  ASSERT_EQ(text.size(), 73u);
  EXPECT_NE(text.substr(0, 36), text.substr(37));
  EXPECT_EQ(text[14], '4');
}

TEST_F(SnippetSeams, ClipboardIsReadOnlyWhenAPlaceholderNeedsItAndOnceThen) {
  kavel::expand_snippet_placeholders("{date} {user}");
  EXPECT_EQ(clipboard.reads, 0);
  kavel::expand_snippet_placeholders("{clip} {CLIPBOARD}");
  EXPECT_EQ(clipboard.reads, 1);
  clipboard.text = std::nullopt;  // no text on the clipboard, or a failed read
  EXPECT_EQ(kavel::expand_snippet_placeholders("[{clip}]"), "[]");
  EXPECT_EQ(kavel::expand_snippet_placeholders("[{clipboard}]"), "[]");
}

TEST_F(SnippetSeams, UserNameFallsBackToUserThenToAFixedName) {
  unsetenv("USERNAME");
  setenv("USER", "bob", 1);
  EXPECT_EQ(kavel::expand_snippet_placeholders("{user}"), "bob");
  unsetenv("USER");
  EXPECT_EQ(kavel::expand_snippet_placeholders("{user}"), "User");
}

const std::vector<kavel::SnippetRule> kSnippets = {
    {"sign off", "Best regards,\n{user}"},
    {"pr template", "## Summary"},
    {"node.js", "Node.js"},
    {"   ", "never"},
    {"price tag", "Price: $10, or $$5 and $1"},
    {" my email ", "ann@example.com"},
};

// The built-in snippets' triggers are everyday phrases: said bare, they expand only as the whole
// dictation; the command form works anywhere.
const std::vector<kavel::SnippetRule> kBuiltInSnippets = {
    {"my email", "name@example.com", true},
    {"bug report", "### Bug Report", true},
};

const std::vector<kavel::DictionaryRule> kDictionary = {
    {"gonna", "going to"},
    {"kavel ai", "Kavel"},
    {"  ", "never"},
    {"five bucks", "$5"},
    {"Kavel", "KAVEL"},  // also rewrites what entry 2 inserted
};

std::string with_snippets(const std::string& text) { return kavel::expand_snippets(text, kSnippets); }
std::string with_built_in_snippets(const std::string& text) { return kavel::expand_snippets(text, kBuiltInSnippets); }
std::string with_dictionary(const std::string& text) { return kavel::apply_custom_dictionary(text, kDictionary); }

// One row: which list rewrites the text, and the text in and out.
struct ListCase {
  std::string (*rewrite)(const std::string&);
  StageCase text;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << c.text.input << '"'; }

class RuleLists : public SnippetSeams, public testing::WithParamInterface<ListCase> {};

TEST_P(RuleLists, RewriteTheirTriggersInListOrder) {
  EXPECT_EQ(GetParam().rewrite(GetParam().text.input), GetParam().text.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, RuleLists,
    testing::Values(
        ListCase{with_snippets, {"insert sign off", "Best regards,\nAnn"}},
        ListCase{with_snippets, {"thanks sign off", "thanks Best regards,\nAnn"}},
        ListCase{with_snippets, {"Paste Snippet SIGN OFF snippet now", "Best regards,\nAnn now"}},
        ListCase{with_snippets, {"expand snippet pr template template", "## Summary"}},
        ListCase{with_snippets, {"macro pr template macro and pr template", "## Summary and ## Summary"}},
        ListCase{with_snippets, {"use node.js not nodexjs", "use Node.js not nodexjs"}},
        ListCase{with_snippets, {"send my email", "send ann@example.com"}},
        ListCase{with_snippets, {"sign  off or sign\noff", "sign  off or sign\noff"}},
        ListCase{with_snippets, {"signoff", "signoff"}},
        // Stored text goes in as written: dollar amounts are not group references.
        ListCase{with_snippets, {"insert price tag", "Price: $10, or $$5 and $1"}},
        ListCase{with_built_in_snippets, {"My email is down again.", "My email is down again."}},
        ListCase{with_built_in_snippets,
                 {"I'll write up a bug report tomorrow.", "I'll write up a bug report tomorrow."}},
        ListCase{with_built_in_snippets, {" My Email. ", "name@example.com"}},
        ListCase{with_built_in_snippets, {"bug report!", "### Bug Report"}},
        ListCase{with_built_in_snippets, {"then insert my email please", "then name@example.com please"}},
        ListCase{with_dictionary, {"Gonna go", "going to go"}},
        ListCase{with_dictionary, {"try kavel ai today", "try KAVEL today"}},
        ListCase{with_dictionary, {"kavel aid", "KAVEL aid"}},
        ListCase{with_dictionary, {"gonnago", "gonnago"}},
        // "$5" is no reference to a group 5 either.
        ListCase{with_dictionary, {"it costs five bucks", "it costs $5"}}));

TEST_F(SnippetSeams, EmptyListOrUnspokenTriggersLeaveTheTextAndTheClipboardAlone) {
  const std::vector<kavel::SnippetRule> entries = {{"paste clip", "{clipboard}"}};
  EXPECT_EQ(kavel::expand_snippets("nothing here", entries), "nothing here");
  EXPECT_EQ(kavel::expand_snippets("nothing here", {}), "nothing here");
  EXPECT_EQ(clipboard.reads, 0);
  EXPECT_EQ(kavel::expand_snippets("now paste clip", entries), "now clip $1");
}

}  // namespace
