#include "history/history.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/clock.h"
#include "core/json.h"
#include "settings/settings_fixture.h"
#include "support/command_rows.h"

namespace {

const auto cmd_delete_history_entry = kavel::test::command_row(kavel::history_commands(), "delete_history_entry").run;

}  // namespace

namespace kavel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::find_record;
using test::read_file_text;
using test::write_file_text;

// 2023-11-14 22:13:20.123 UTC
constexpr std::uint64_t kNow = 1'700'000'000'123;

class History : public test::SettingsFixture {
 protected:
  fs::path history_file() const { return config_dir() / "history.json"; }

  void record(std::string_view text, std::optional<std::uint32_t> wpm = 120) {
    record_history_entry(&state_, text, 1500, "ggml-base.en-q5_1.bin", wpm, 3);
  }

  static HistoryEntry entry(std::uint64_t millis) {
    return {"hist-" + std::to_string(millis), "t" + std::to_string(millis), millis, format_history_time(millis), 1, "m",
            std::nullopt, std::nullopt};
  }

  void store(std::size_t count) {
    std::vector<HistoryEntry> entries;
    for (std::size_t i = 0; i < count; ++i) entries.push_back(entry(1000 + i));
    fs::create_directories(config_dir());
    write_file_text(history_file(), to_json_pretty(history_json(entries)));
  }

  std::vector<std::string> stored_ids() const {
    std::vector<std::string> ids;
    const auto entries = parse_history(read_file_text(history_file()));
    for (const auto& e : entries.value()) ids.push_back(e.id);
    return ids;
  }

  void start_clock(WallClock::time_point at) {
    clock_.reset();
    clock_.emplace(at);
  }

  std::optional<VirtualClock> clock_{std::in_place, WallClock::time_point{} + std::chrono::milliseconds(kNow)};
};

TEST_F(History, RecordsATrimmedEntryAtTheFront) {
  record("older");
  clock_->advance(std::chrono::minutes(1));
  LogCapture capture;
  record_history_entry(&state_, " \u00A0 Hello world\n", 2500, "cloud:groq:whisper-large-v3-turbo", std::nullopt, 2);

  const auto entries = load_history();
  ASSERT_EQ(entries.size(), 2u);
  const HistoryEntry expected{"hist-1700000060123", "Hello world", 1'700'000'060'123, "22:14 UTC", 2500,
                              "cloud:groq:whisper-large-v3-turbo", std::nullopt, 2};
  EXPECT_EQ(entries[0], expected);
  EXPECT_EQ(entries[1].text, "older");
  EXPECT_EQ(entries[1].wpm, 120u);

  const std::string text = read_file_text(history_file());
  EXPECT_TRUE(text.starts_with("[\n  {\n    \"id\": \"hist-1700000060123\",\n    \"text\": \"Hello world\",\n"));
  EXPECT_EQ(text.find("\"wpm\": null"), std::string::npos);  // absent, never null
  auto saved = find_record(capture, "Saved transcription to local history");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->field("text_len"), "11");
  EXPECT_EQ(saved->field("wpm"), "None");
}

TEST_F(History, FormattedTimeIsTheUtcHourAndMinute) {
  EXPECT_EQ(format_history_time(0), "00:00 UTC");
  EXPECT_EQ(format_history_time((9 * 60 + 5) * 60'000ull), "09:05 UTC");
  EXPECT_EQ(format_history_time(kNow), "22:13 UTC");
}

TEST_F(History, BlankTextRecordsNothingEvenWhenDisabled) {
  auto snapshot = change_settings(state_, [](AppSettings& s) { s.history_enabled = false; });
  LogCapture capture;
  record(" \n\t ");
  EXPECT_TRUE(capture.records().empty());
  EXPECT_FALSE(fs::exists(history_file()));
}

TEST_F(History, DisabledHistoryLeavesTheFileAlone) {
  store(2);
  const std::string before = read_file_text(history_file());
  auto snapshot = change_settings(state_, [](AppSettings& s) { s.history_enabled = false; });
  LogCapture capture;
  record("text");
  EXPECT_TRUE(find_record(capture, "History is disabled in preferences; skipping history record"));
  EXPECT_EQ(read_file_text(history_file()), before);
}

TEST_F(History, AMissingOrPoisonedStateCountsAsEnabled) {
  record_history_entry(nullptr, "one", 1, "m", std::nullopt, 1);
  poison_settings_lock();
  record("two");
  EXPECT_EQ(load_history().size(), 2u);
}

TEST_F(History, KeepsTheFiftyNewest) {
  for (int i = 0; i < 51; ++i) {
    record("dictation " + std::to_string(i));
    clock_->advance(std::chrono::milliseconds(10));
  }
  const auto entries = load_history();
  ASSERT_EQ(entries.size(), 50u);
  EXPECT_EQ(entries.front().text, "dictation 50");
  EXPECT_EQ(entries.back().text, "dictation 1");
}

TEST_F(History, AnOversizedFileIsReadWholeAndCappedAtTheNextChange) {
  store(60);
  EXPECT_EQ(call(cmd_get_history, "get_history")->size(), 60u);
  ASSERT_TRUE(call(cmd_delete_history_entry, "delete_history_entry", {{"id", "hist-1000"}}));
  EXPECT_EQ(load_history().size(), 50u);
}

// Ids made from the clock alone collide within one millisecond, and one delete removed both.
TEST_F(History, DictationsInOneMillisecondGetDistinctIds) {
  record("first");
  record("second");
  const auto entries = load_history();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].id, "hist-1700000000123");
  EXPECT_EQ(entries[0].id, "hist-1700000000124");
  EXPECT_EQ(entries[0].timestamp, 1'700'000'000'124u);
  ASSERT_TRUE(call(cmd_delete_history_entry, "delete_history_entry", {{"id", "hist-1700000000123"}}));
  EXPECT_EQ(load_history().size(), 1u);
}

TEST_F(History, AClockBefore1970CountsAsZero) {
  start_clock(WallClock::time_point{} - std::chrono::hours(1));
  record("early");
  const auto entries = load_history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "hist-0");
  EXPECT_EQ(entries[0].timestamp, 0u);
  EXPECT_EQ(entries[0].formatted_time, "00:00 UTC");
}

TEST_F(History, DeletingAnAbsentIdTouchesNothing) {
  store(3);
  const std::string before = read_file_text(history_file());
  LogCapture capture;
  EXPECT_TRUE(call(cmd_delete_history_entry, "delete_history_entry", {{"id", "hist-7"}})->is_null());
  EXPECT_EQ(read_file_text(history_file()), before);
  EXPECT_TRUE(capture.records().empty());

  auto missing = call(cmd_delete_history_entry, "delete_history_entry", json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `id` for command `delete_history_entry`: command delete_history_entry missing required key id");
}

TEST_F(History, DeleteAndClear) {
  store(3);
  LogCapture capture;
  ASSERT_TRUE(call(cmd_delete_history_entry, "delete_history_entry", {{"id", "hist-1001"}}));
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"hist-1000", "hist-1002"}));
  EXPECT_EQ(find_record(capture, "Deleted history entry")->field("id"), "hist-1001");
  EXPECT_TRUE(call(cmd_clear_history, "clear_history")->is_null());
  EXPECT_EQ(read_file_text(history_file()), "[]");
  EXPECT_TRUE(find_record(capture, "Cleared all local transcription history"));
}

TEST_F(History, GetHistoryRepliesTheFileOrder) {
  store(2);
  auto reply = call(cmd_get_history, "get_history");
  ASSERT_TRUE(reply);
  EXPECT_EQ(to_json_compact(*reply),
            R"([{"id":"hist-1000","text":"t1000","timestamp":1000,"formatted_time":"00:00 UTC","duration_ms":1,"model_name":"m"},)"
            R"({"id":"hist-1001","text":"t1001","timestamp":1001,"formatted_time":"00:00 UTC","duration_ms":1,"model_name":"m"}])");
}

TEST_F(History, ReaderForms) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t entries;  // 0: the file reads as empty
  };
  const Case cases[] = {
      {"array_entry", R"([["hist-1","t",1,"00:00 UTC",5,"m"],["hist-2","t",2,"00:00 UTC",5,"m",7,8]])", 2},
      {"null_options_unknown_keys",
       R"( [{"x":1,"id":"a","text":"t","timestamp":1,"formatted_time":"f","duration_ms":2,"model_name":"m","wpm":null}] )", 1},
      {"object_top_level", "{}", 0},
      {"missing_model_name", R"([{"id":"a","text":"t","timestamp":1,"formatted_time":"f","duration_ms":2}])", 0},
      {"repeated_key", R"([{"id":"a","id":"a","text":"t","timestamp":1,"formatted_time":"f","duration_ms":2,"model_name":"m"}])", 0},
      {"negative_duration", R"([{"id":"a","text":"t","timestamp":1,"formatted_time":"f","duration_ms":-2,"model_name":"m"}])", 0},
      {"trailing_text", "[] x", 0},
  };
  fs::create_directories(config_dir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_text(history_file(), c.text);
    EXPECT_EQ(load_history().size(), c.entries);
  }
}

TEST_F(History, AnUnreadableFileIsKeptAsideBeforeTheNextWrite) {
  fs::create_directories(config_dir());
  const std::string broken = R"([{"id":"a","text":"precious"}])";
  write_file_text(history_file(), broken);
  EXPECT_TRUE(load_history().empty());
  EXPECT_EQ(read_file_text(history_file()), broken);  // reading alone changes nothing

  LogCapture capture;
  record("new");
  std::vector<fs::path> aside;
  for (const auto& file : fs::directory_iterator(config_dir())) {
    if (file.path().filename().string().starts_with("history.unreadable-")) aside.push_back(file.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file_text(aside[0]), broken);
  EXPECT_TRUE(capture.contains_text("Kept the unreadable history file as " + aside[0].string()));
  EXPECT_EQ(load_history().size(), 1u);
}

TEST_F(History, WriteFailuresAreLoggedOrReplied) {
  store(1);
  fs::permissions(history_file(), fs::perms::owner_read);
  LogCapture capture;
  record("lost");
  EXPECT_TRUE(capture.contains_text(
      "Failed to persist transcription history: Failed to create history file: Permission denied"));
  EXPECT_EQ(call(cmd_clear_history, "clear_history").error(), "Failed to create history file: Permission denied");

  break_config_dir();
  EXPECT_TRUE(load_history().empty());
  EXPECT_EQ(call(cmd_clear_history, "clear_history").error(),
            "Failed to resolve app config directory: no roaming folder");
}

// Record and delete each hold the lock from their read to their write: neither loses the other.
TEST_F(History, ConcurrentRecordAndDeleteLoseNothing) {
  store(20);
  std::thread recorder([this] {
    for (int i = 0; i < 25; ++i) record("new " + std::to_string(i));
  });
  std::thread deleter([this] {
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(call(cmd_delete_history_entry, "delete_history_entry", {{"id", "hist-" + std::to_string(1000 + i)}}));
    }
  });
  recorder.join();
  deleter.join();
  const auto entries = load_history();
  ASSERT_EQ(entries.size(), 25u);
  for (const auto& e : entries) EXPECT_TRUE(e.text.starts_with("new ")) << e.text;
}

// Reads share what was parsed while the file keeps its stamp. Each change below comes once the
// cache is in use for a settled file (file times older than the timestamp granularity margin),
// and is made so that the stamps a careless check would look at stay the same.
TEST_F(History, ReadsShareTheParsedFileUntilAnyWriterChangesIt) {
  const auto settle_and_load = [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const auto first = load_shared_history();
    EXPECT_EQ(first, load_shared_history()) << "parsed again though the file did not change";
    return first;
  };
  const auto texts = [] {
    std::vector<std::string> out;
    for (const auto& e : load_history()) out.push_back(e.text);
    return out;
  };
  const auto rewrite = [this](std::size_t index, std::string_view text, bool by_rename) {
    auto entries = parse_history(read_file_text(history_file())).value();
    entries[index].text = text;
    const auto modified = fs::last_write_time(history_file());
    const fs::path target = by_rename ? fs::path(history_file().string() + ".new") : history_file();
    write_file_text(target, to_json_pretty(history_json(entries)));
    if (by_rename) fs::rename(target, history_file());
    fs::last_write_time(history_file(), modified);  // as a copy keeping the times would leave it
  };

  store(3);
  EXPECT_EQ(settle_and_load()->front().text, "t1000");
  record("said by Kavel");
  EXPECT_EQ(texts().front(), "said by Kavel");

  settle_and_load();
  rewrite(1, "T1000", false);  // same size, in place
  EXPECT_EQ(texts()[1], "T1000");

  settle_and_load();
  rewrite(2, "T1001", true);  // same size, renamed over it
  EXPECT_EQ(texts()[2], "T1001");

  settle_and_load();
  fs::remove(history_file());
  EXPECT_TRUE(load_history().empty());
  store(1);
  EXPECT_EQ(texts(), std::vector<std::string>{"t1000"});
}

TEST(HistoryBindings, ListTheThreeCommands) {
  const auto bindings = history_commands();
  ASSERT_EQ(bindings.size(), 3u);
  for (const auto& b : bindings) EXPECT_NE(b.run, nullptr) << b.name;
}

}  // namespace
}  // namespace kavel
