#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/json.h"
#include "core/unicode.h"
#include "settings/settings.h"
#include "settings/settings_fixture.h"
#include "support/command_rows.h"

namespace {

const auto cmd_add_dictionary_entry = kavel::test::command_row(kavel::settings_commands(), "add_dictionary_entry").run;
const auto cmd_add_snippet_entry = kavel::test::command_row(kavel::settings_commands(), "add_snippet_entry").run;
const auto cmd_delete_dictionary_entry = kavel::test::command_row(kavel::settings_commands(), "delete_dictionary_entry").run;
const auto cmd_delete_snippet_entry = kavel::test::command_row(kavel::settings_commands(), "delete_snippet_entry").run;
const auto cmd_update_dictionary_entry = kavel::test::command_row(kavel::settings_commands(), "update_dictionary_entry").run;
const auto cmd_update_snippet_entry = kavel::test::command_row(kavel::settings_commands(), "update_snippet_entry").run;

}  // namespace

namespace kavel {
namespace {

using nlohmann::json;
using test::find_record;

constexpr std::int64_t kNow = 1'700'000'000'123;

class ListCommands : public test::SettingsFixture {
 protected:
  // Time stands still: every id below is made within one millisecond.
  VirtualClock clock_{WallClock::time_point{} + std::chrono::milliseconds(kNow)};
};

TEST_F(ListCommands, AddedDictionaryEntriesAreTrimmedAndReplied) {
  LogCapture capture;
  auto reply = call(cmd_add_dictionary_entry, "add_dictionary_entry", {{"from", "  kube cuddle \t"}, {"to", "\u3000kubectl "}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(to_json_compact(*reply), R"({"id":"dict-1700000000123","from":"kube cuddle","to":"kubectl"})");
  const DictionaryEntry added{"dict-1700000000123", "kube cuddle", "kubectl"};
  EXPECT_EQ(current().custom_dictionary.back(), added);
  EXPECT_EQ(saved()->custom_dictionary, current().custom_dictionary);
  EXPECT_EQ(find_record(capture, "Added custom dictionary entry")->field("entry"),
            R"(DictionaryEntry { id: "dict-1700000000123", from: "kube cuddle", to: "kubectl" })");
}

TEST_F(ListCommands, SnippetsKeepTheirExpansionAsSent) {
  auto reply = call(cmd_add_snippet_entry, "add_snippet_entry", {{"trigger", " sig "}, {"replacement", "  Cheers,\n"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(to_json_compact(*reply), R"({"id":"snip-1700000000123","trigger":"sig","replacement":"  Cheers,\n"})");
  ASSERT_TRUE(call(cmd_update_snippet_entry, "update_snippet_entry",
                   {{"id", "snip-1700000000123"}, {"trigger", " sig2 "}, {"replacement", " x "}}));
  EXPECT_EQ(current().snippets.back(), (SnippetEntry{"snip-1700000000123", "sig2", " x "}));
}

TEST_F(ListCommands, EmptyTextsAreAccepted) {
  ASSERT_TRUE(call(cmd_add_dictionary_entry, "add_dictionary_entry", {{"from", " "}, {"to", ""}}));
  ASSERT_TRUE(call(cmd_add_snippet_entry, "add_snippet_entry", {{"trigger", ""}, {"replacement", ""}}));
  EXPECT_EQ(current().custom_dictionary.back().from, "");
  EXPECT_EQ(current().snippets.back().trigger, "");
}

// Text with no letter or digit could never be said: refused as the spoken part of an entry, on
// add and update alike, with nothing changed or written. A letter or digit in any script will do.
TEST_F(ListCommands, SpokenTextWithoutALetterOrDigitIsRefused) {
  struct Call {
    decltype(cmd_add_dictionary_entry) command;
    std::string_view name;
    json args;
  };
  const auto calls = [](std::string_view said) {
    return std::vector<Call>{
        {cmd_add_dictionary_entry, "add_dictionary_entry", {{"from", said}, {"to", "x"}}},
        {cmd_update_dictionary_entry, "update_dictionary_entry", {{"id", "default-dict-1"}, {"from", said}, {"to", "x"}}},
        {cmd_add_snippet_entry, "add_snippet_entry", {{"trigger", said}, {"replacement", "x"}}},
        {cmd_update_snippet_entry, "update_snippet_entry", {{"id", "default-snip-1"}, {"trigger", said}, {"replacement", "x"}}},
    };
  };
  for (std::string_view said : {"\U0001F642", " ?! ", "\u2764\uFE0F\U0001F525"}) {
    for (const auto& c : calls(said)) {
      SCOPED_TRACE(std::string(c.name) + " " + std::string(said));
      auto reply = call(c.command, c.name, c.args);
      ASSERT_FALSE(reply);
      const std::string what = c.name.find("dictionary") != std::string_view::npos ? "phrase" : "trigger";
      EXPECT_EQ(reply.error(), "The " + what + " '" + std::string(trim(said)) + "' cannot be spoken: it needs at least one letter or digit");
    }
  }
  EXPECT_EQ(current(), default_settings());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));

  for (std::string_view said : {"caf\u00e9 \U0001F642", "\u0663", "R2"}) {
    for (const auto& c : calls(said)) {
      SCOPED_TRACE(std::string(c.name) + " " + std::string(said));
      EXPECT_TRUE(call(c.command, c.name, c.args));
    }
  }
}

// Ids made from the clock alone would collide here, and deleting one would delete both.
TEST_F(ListCommands, EntriesMadeInOneMillisecondGetDistinctIds) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(call(cmd_add_dictionary_entry, "add_dictionary_entry", {{"from", "a"}, {"to", "b"}}));
    ASSERT_TRUE(call(cmd_add_snippet_entry, "add_snippet_entry", {{"trigger", "t"}, {"replacement", "r"}}));
  }
  const auto settings = current();
  ASSERT_EQ(settings.custom_dictionary.size(), 4u);
  EXPECT_EQ(settings.custom_dictionary[1].id, "dict-1700000000123");
  EXPECT_EQ(settings.custom_dictionary[2].id, "dict-1700000000124");
  EXPECT_EQ(settings.custom_dictionary[3].id, "dict-1700000000125");
  EXPECT_EQ(settings.snippets[7].id, "snip-1700000000125");

  ASSERT_TRUE(call(cmd_delete_dictionary_entry, "delete_dictionary_entry", {{"id", "dict-1700000000124"}}));
  EXPECT_EQ(current().custom_dictionary.size(), 3u);
}

TEST_F(ListCommands, EditsKeepPlaceAndId) {
  ASSERT_TRUE(call(cmd_add_dictionary_entry, "add_dictionary_entry", {{"from", "a"}, {"to", "b"}}));
  LogCapture capture;
  ASSERT_TRUE(call(cmd_update_dictionary_entry, "update_dictionary_entry",
                   {{"id", "default-dict-1"}, {"from", " kavel a i "}, {"to", "Kavel"}}));
  const auto dictionary = current().custom_dictionary;
  EXPECT_EQ(dictionary[0], (DictionaryEntry{"default-dict-1", "kavel a i", "Kavel"}));
  EXPECT_EQ(dictionary[1].from, "a");
  EXPECT_EQ(saved()->custom_dictionary, dictionary);
  EXPECT_EQ(find_record(capture, "Updated custom dictionary entry")->field("id"), "default-dict-1");
}

TEST_F(ListCommands, UpdatingAnUnknownIdChangesAndWritesNothing) {
  LogCapture capture;
  auto dictionary = call(cmd_update_dictionary_entry, "update_dictionary_entry", {{"id", "nope"}, {"from", "a"}, {"to", "b"}});
  ASSERT_FALSE(dictionary);
  EXPECT_EQ(dictionary.error(), "Dictionary entry with ID 'nope' not found");
  auto snippet = call(cmd_update_snippet_entry, "update_snippet_entry", {{"id", "nope"}, {"trigger", "a"}, {"replacement", "b"}});
  ASSERT_FALSE(snippet);
  EXPECT_EQ(snippet.error(), "Snippet entry with ID 'nope' not found");
  EXPECT_EQ(current(), default_settings());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(ListCommands, DeletingAnUnknownIdStillLogsAndSaves) {
  LogCapture capture;
  EXPECT_TRUE(call(cmd_delete_snippet_entry, "delete_snippet_entry", {{"id", "nope"}})->is_null());
  EXPECT_TRUE(call(cmd_delete_dictionary_entry, "delete_dictionary_entry", {{"id", "nope"}})->is_null());
  EXPECT_TRUE(find_record(capture, "Deleted snippet entry"));
  EXPECT_TRUE(find_record(capture, "Deleted custom dictionary entry"));
  EXPECT_EQ(saved(), default_settings());
}

TEST_F(ListCommands, AFailedSaveKeepsTheNewEntryInMemory) {
  break_config_dir();
  auto reply = call(cmd_add_snippet_entry, "add_snippet_entry", {{"trigger", "t"}, {"replacement", "r"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Failed to resolve app config directory: no roaming folder");
  EXPECT_EQ(current().snippets.size(), 6u);
}

}  // namespace
}  // namespace kavel
