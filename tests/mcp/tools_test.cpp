#include "mcp/internal/tools.h"

#include <gtest/gtest.h>

#include "mcp/internal/jsonrpc.h"
#include "mcp_fixture.h"

namespace kavel {
namespace {

using nlohmann::json;

class McpTools : public testing::McpFixture {
 protected:
  // The tool's reply, checked to be a one-item text result; gives the text and isError.
  std::pair<std::string, bool> call(std::string_view name, json arguments = json::object()) {
    const json reply = call_mcp_tool(name, arguments, 5);
    // The endpoint writes the reply text without building it: the same bytes.
    EXPECT_EQ(mcp_tool_reply_text(name, arguments, 5), mcp_json_text(reply));
    EXPECT_EQ(reply.at("id"), 5);
    const json& result = reply.at("result");
    EXPECT_EQ(result.at("content").size(), 1u);
    EXPECT_EQ(result.at("content")[0].at("type"), "text");
    return {result.at("content")[0].at("text").get<std::string>(), result.at("isError").get<bool>()};
  }

  std::vector<std::string> ids_of(std::string_view name, json arguments) {
    const auto [text, is_error] = call(name, std::move(arguments));
    EXPECT_FALSE(is_error);
    std::vector<std::string> ids;
    for (const auto& e : json::parse(text)) ids.push_back(e.at("id").get<std::string>());
    return ids;
  }
};

TEST_F(McpTools, ListsTheFiveToolsInOrderWithSortedMembers) {
  const json tools = mcp_tool_list();
  std::vector<std::string> names;
  for (const auto& t : tools) names.push_back(t.at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"get_status", "search_dictations", "get_recent_dictations",
                                             "get_dictation_by_id", "get_productivity_telemetry"}));
  EXPECT_EQ(mcp_json_text(tools[3]),
            R"({"description":"Get complete transcript text and metadata for a specific dictation entry by its ID.",)"
            R"("inputSchema":{"properties":{"id":{"description":"Unique dictation ID","type":"string"}},)"
            R"("required":["id"],"type":"object"},"name":"get_dictation_by_id"})");
  EXPECT_EQ(mcp_json_text(tools[0].at("inputSchema")), R"({"properties":{},"type":"object"})");
  EXPECT_FALSE(tools[2].at("inputSchema").contains("required"));
}

TEST_F(McpTools, EntriesAreWrittenSortedAndWithoutAbsentOptions) {
  HistoryEntry bare = entry("hist-1", "Grüße");
  bare.wpm.reset();
  bare.word_count.reset();
  write_history({entry("hist-2", "two words"), bare});
  EXPECT_EQ(call("get_dictation_by_id", {{"id", "hist-1"}}),
            std::make_pair(std::string(R"({"duration_ms":1000,"formatted_time":"22:13 UTC","id":"hist-1",)"
                                       R"("model_name":"ggml-base.en-q5_1.bin","text":"Grüße","timestamp":1700000000123})"),
                           false));
  EXPECT_EQ(call("get_dictation_by_id", {{"id", "hist-2"}}).first,
            R"({"duration_ms":1000,"formatted_time":"22:13 UTC","id":"hist-2","model_name":"ggml-base.en-q5_1.bin",)"
            R"("text":"two words","timestamp":1700000000123,"word_count":3,"wpm":120})");
}

TEST_F(McpTools, AMissingDictationIsAToolErrorNotAProtocolError) {
  write_history({entry("hist-1", "one")});
  EXPECT_EQ(call("get_dictation_by_id", {{"id", "hist-9"}}), std::make_pair(std::string("Dictation with ID 'hist-9' not found"), true));
  EXPECT_EQ(call("get_dictation_by_id", {{"id", 7}}), std::make_pair(std::string("Dictation with ID '' not found"), true));
  EXPECT_EQ(call("get_dictation_by_id", json::array()), std::make_pair(std::string("Dictation with ID '' not found"), true));
}

TEST_F(McpTools, AnUnknownToolIsMethodNotFoundWithTheRequestId) {
  EXPECT_EQ(mcp_json_text(call_mcp_tool("get_history", json::object(), "a")),
            R"({"error":{"code":-32601,"message":"Tool not found: get_history"},"id":"a","jsonrpc":"2.0"})");
}

struct SearchCase {
  const char* label;
  json arguments;
  std::vector<std::string> ids;
};

TEST_F(McpTools, SearchMatchesCaseInsensitivelyInHistoryOrderUpToTheLimit) {
  std::vector<HistoryEntry> history{entry("a", "Straße nach ÉCOLE"), entry("b", "the STRASSE"),
                                    entry("c", "Σίσυφος ΟΔΟΣ"), entry("d", "plain text")};
  for (int i = 0; i < 12; ++i) history.push_back(entry("x" + std::to_string(i), "filler"));
  write_history(history);
  const std::vector<std::string> first_ten{"a", "b", "c", "d", "x0", "x1", "x2", "x3", "x4", "x5"};
  const SearchCase cases[] = {
      {"other case, non-ASCII", {{"query", "école"}}, {"a"}},
      {"full mapping of the transcript", {{"query", "straße"}}, {"a"}},
      {"upper-case query", {{"query", "STRASSE"}}, {"b"}},
      {"sigma lower-cased as written", {{"query", "ΟΔΟΣ"}}, {"c"}},
      {"no query: default limit", json::object(), first_ten},
      {"empty query", {{"query", ""}}, first_ten},
      {"limit", {{"query", "filler"}, {"limit", 2}}, {"x0", "x1"}},
      {"limit 0", {{"query", ""}, {"limit", 0}}, {}},
      {"limit with a fraction", {{"query", "filler"}, {"limit", 5.0}}, {"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9"}},
      {"negative limit", {{"query", "t"}, {"limit", -1}}, {"a", "b", "d"}},
      {"limit as text", {{"query", "t"}, {"limit", "2"}}, {"a", "b", "d"}},
      {"limit above 50 is not clamped", {{"query", ""}, {"limit", 100}}, [&] {
         std::vector<std::string> all;
         for (const auto& e : history) all.push_back(e.id);
         return all;
       }()},
      {"query not a text", {{"query", 3}, {"limit", 1}}, {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids_of("search_dictations", c.arguments), c.ids) << c.label;
}

TEST_F(McpTools, RecentDictationsAreTheNewestAtMostFifty) {
  std::vector<HistoryEntry> history;
  for (int i = 0; i < 60; ++i) history.push_back(entry("h" + std::to_string(i), "t"));
  write_history(history);  // the file holds more than the store writes
  EXPECT_EQ(ids_of("get_recent_dictations", {{"limit", 80}}).size(), 50u);
  EXPECT_EQ(ids_of("get_recent_dictations", json::object()).size(), 10u);
  EXPECT_EQ(ids_of("get_recent_dictations", {{"limit", 2}}), (std::vector<std::string>{"h0", "h1"}));
  EXPECT_EQ(call("get_recent_dictations", {{"limit", 0}}).first, "[]");
}

struct TelemetryCase {
  const char* label;
  std::vector<std::pair<std::string, std::uint64_t>> entries;  // text, duration_ms
  std::string expected;
};

TEST_F(McpTools, TelemetryCountsWhiteSpaceWordsAndMinutesSaved) {
  const std::string thirty_words = [] {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "word ";
    return text;
  }();
  const TelemetryCase cases[] = {
      {"empty history", {},
       R"({"estimated_minutes_saved":"0.0","speaking_speed_wpm":"150","total_dictations":0,"total_words_dictated":0})"},
      {"60 words in half a minute", {{thirty_words, 10000}, {thirty_words, 20000}},
       R"({"estimated_minutes_saved":"1.0","speaking_speed_wpm":"120","total_dictations":2,"total_words_dictated":60})"},
      {"slower than typing", {{"one two three four five six seven eight nine ten", 60000}},
       R"({"estimated_minutes_saved":"0.0","speaking_speed_wpm":"10","total_dictations":1,"total_words_dictated":10})"},
      {"Unicode white space separates words", {{"a\u3000b\u00a0c\u2028d  \te", 0}},
       R"({"estimated_minutes_saved":"0.1","speaking_speed_wpm":"150","total_dictations":1,"total_words_dictated":5})"},
  };
  for (const auto& c : cases) {
    std::vector<HistoryEntry> history;
    for (const auto& [text, ms] : c.entries) history.push_back(entry("h" + std::to_string(history.size()), text, ms));
    write_history(history);
    EXPECT_EQ(call("get_productivity_telemetry"), std::make_pair(c.expected, false)) << c.label;
  }
}

TEST_F(McpTools, StatusReportsModelMemoryAndWhereAudioGoes) {
  write_history({entry("a", "x"), entry("b", "y")});
  testing::change_registered_settings([](AppSettings& s) {
    s.model_name = "ggml-small.bin";
    s.inference_engine = "whisper_cpp";
  });
  platform::fake::set_working_set_bytes(150 * 1048576 + 104858);  // 150.1 MiB
  EXPECT_EQ(call("get_status").first,
            R"x({"active_model":"ggml-small.bin","app":"Kavel Desktop","engine":"whisper.cpp (C API)",)x"
            R"("privacy":"100% on-device speech processing; audio never uploaded","ram_usage_mb":"150.1",)"
            R"("total_dictations_saved":2,"version":"0.2.0"})");

  platform::fake::set_working_set_bytes(std::nullopt);
  testing::change_registered_settings([](AppSettings& s) { s.model_name = "cloud:groq:whisper-large-v3-turbo"; });
  const json status = json::parse(call("get_status").first);
  EXPECT_EQ(status.at("ram_usage_mb"), "0.0");
  EXPECT_EQ(status.at("privacy"), "Speech is transcribed by a cloud provider; audio is sent to that provider");
  testing::change_registered_settings([](AppSettings& s) { s = default_settings(); });
}

// The endpoint writes entries itself; each must read exactly as the library writes the stored form
// with its members sorted, whatever the text holds and whichever options are present.
TEST_F(McpTools, EntriesAreWhatTheLibraryWritesForTheStoredForm) {
  HistoryEntry bare = entry("h-bare", "ill-formed \xC3 text");
  bare.wpm.reset();
  bare.word_count.reset();
  HistoryEntry only_words = entry("h-words", "tab\there");
  only_words.wpm.reset();
  only_words.timestamp = UINT64_MAX;
  const std::vector<HistoryEntry> entries = {entry("h-\"q\"", "a \"quoted\" back\\slash \x01\x1f\x7f Stra\u00dfe"), bare,
                                             only_words};
  write_history(entries);
  for (const auto& e : entries) {
    EXPECT_EQ(call("get_dictation_by_id", {{"id", e.id}}).first, mcp_json_text(json(history_entry_json(e)))) << e.id;
  }
  json all = json::array();
  for (const auto& e : entries) all.push_back(json(history_entry_json(e)));
  EXPECT_EQ(call("get_recent_dictations").first, mcp_json_text(all));
}

// Texts with every kind of byte that JSON escapes, and ids of every kind, come out of the endpoint's
// text path exactly as the library writes the reply.
TEST_F(McpTools, TheReplyTextIsWhatTheLibraryWrites) {
  write_history({entry("h1", "a \"quoted\" word, a back\\slash, a\ttab\nand a line, Stra\u00dfe, \x01 \x7f"),
                 entry("h2", "plain")});
  const json ids[] = {5, "text \"id\"", nullptr, json::array({1, json::object({{"b", 1}, {"a", 2}})}), 2.5};
  for (const auto& id : ids) {
    for (const auto& [name, arguments] : std::vector<std::pair<std::string, json>>{
             {"search_dictations", {{"query", "QUOTED"}}},
             {"get_recent_dictations", json::object()},
             {"get_dictation_by_id", {{"id", "h1"}}},
             {"get_dictation_by_id", {{"id", "no \"such\"\n id"}}},
             {"get_status", json::object()},
             {"no_such_tool", json::object()}}) {
      EXPECT_EQ(mcp_tool_reply_text(name, arguments, id), mcp_json_text(call_mcp_tool(name, arguments, id)))
          << name << " " << id.dump();
    }
  }
}

}  // namespace
}  // namespace kavel
