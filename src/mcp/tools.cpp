#include "mcp/internal/tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/model_name.h"
#include "core/unicode.h"
#include "dictation/dictation.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "transcribe/transcribe.h"

namespace kavel {
namespace {

using json = nlohmann::json;

constexpr std::size_t kDefaultLimit = 10;
constexpr std::size_t kRecentMax = 50;
constexpr double kTypingWordsPerMinute = 40.0;
constexpr std::string_view kVersion = "0.2.0";
constexpr std::string_view kOnDevicePrivacy = "100% on-device speech processing; audio never uploaded";
constexpr std::string_view kCloudPrivacy = "Speech is transcribed by a cloud provider; audio is sent to that provider";

json property(std::string_view type, std::string_view description) {
  return {{"type", type}, {"description", description}};
}

json tool(std::string_view name, std::string_view description, json properties,
          std::optional<std::string_view> required = std::nullopt) {
  json schema{{"type", "object"}, {"properties", std::move(properties)}};
  if (required) schema["required"] = json::array({*required});
  return {{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
}

json text_result(const json& id, std::string text, bool is_error) {
  return jsonrpc_result(id, {{"content", json::array({{{"type", "text"}, {"text", std::move(text)}}})},
                             {"isError", is_error}});
}

// A limit counts only as a whole, non-negative number written without fraction or exponent.
std::size_t read_limit(const json& arguments) {
  if (!arguments.is_object()) return kDefaultLimit;
  const auto found = arguments.find("limit");
  if (found == arguments.end()) return kDefaultLimit;
  if (found->is_number_unsigned()) return static_cast<std::size_t>(found->get<std::uint64_t>());
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return static_cast<std::size_t>(found->get<std::int64_t>());
  return kDefaultLimit;
}

std::string read_text_argument(const json& arguments, const char* key) {
  if (!arguments.is_object()) return {};
  const auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

struct ModelChoice {
  std::string model_name{kDefaultModelFileName};
  std::string engine = "whisper_cpp";
};

ModelChoice current_model_choice() {
  ModelChoice choice;
  SettingsState* state = find_settings_state();
  if (state == nullptr) return choice;
  auto guard = state->settings.lock();
  if (!guard) return choice;
  choice.model_name = (*guard)->model_name;
  choice.engine = (*guard)->inference_engine;
  return choice;
}

std::string one_decimal(double value) { return fmt::format("{:.1f}", value); }

json get_status(std::size_t history_size) {
  const ModelChoice choice = current_model_choice();
  const bool cloud = route_transcription_job(choice.model_name, choice.engine) == TranscriptionRoute::Cloud;
  const auto working_set = platform::process_working_set_bytes();
  return {{"active_model", choice.model_name},
          {"app", "Kavel Desktop"},
          {"engine", "whisper.cpp (C API)"},
          {"privacy", cloud ? kCloudPrivacy : kOnDevicePrivacy},
          {"ram_usage_mb", one_decimal(working_set ? static_cast<double>(*working_set) / 1048576.0 : 0.0)},
          {"total_dictations_saved", history_size},
          {"version", kVersion}};
}

// `"key":` for a key that needs no escaping.
void append_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void append_member(std::string& out, std::string_view key, std::uint64_t value) {
  append_key(out, key);
  char digits[24];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
  out += ',';
}

void append_member(std::string& out, std::string_view key, std::string_view value) {
  append_key(out, key);
  append_json_string(out, value);
  out += ',';
}

// An entry as the compact text the JSON library writes for its stored form (history_entry_json)
// with members sorted by key, written directly: building and sorting a JSON object per entry took
// most of a search.
void append_entry_text(std::string& out, const HistoryEntry& entry) {
  out += '{';
  append_member(out, "duration_ms", entry.duration_ms);
  append_member(out, "formatted_time", entry.formatted_time);
  append_member(out, "id", entry.id);
  append_member(out, "model_name", entry.model_name);
  append_member(out, "text", entry.text);
  append_member(out, "timestamp", entry.timestamp);
  if (entry.word_count) append_member(out, "word_count", *entry.word_count);
  if (entry.wpm) append_member(out, "wpm", *entry.wpm);
  out.back() = '}';
}

template <class Entries>
std::string entries_text(const Entries& entries) {
  std::string out = "[";
  for (const HistoryEntry& entry : entries) {
    append_entry_text(out, entry);
    out += ',';
  }
  if (out.size() > 1) out.pop_back();
  out += ']';
  return out;
}

std::string search_dictations(std::span<const HistoryEntry> history, const json& arguments) {
  const std::string query = to_lower(read_text_argument(arguments, "query"));
  const std::size_t limit = read_limit(arguments);
  std::vector<std::reference_wrapper<const HistoryEntry>> matches;
  for (const auto& entry : history) {
    if (matches.size() >= limit) break;
    if (to_lower(entry.text).find(query) != std::string::npos) matches.emplace_back(entry);
  }
  return entries_text(matches);
}

std::string recent_dictations(std::span<const HistoryEntry> history, const json& arguments) {
  const std::size_t count = std::min({read_limit(arguments), kRecentMax, history.size()});
  return entries_text(history.first(count));
}

json productivity_telemetry(std::span<const HistoryEntry> history) {
  std::uint64_t words = 0;
  double minutes = 0.0;
  for (const auto& entry : history) {
    words += count_words(entry.text);
    minutes += static_cast<double>(entry.duration_ms) / 60000.0;
  }
  const double saved = std::max(static_cast<double>(words) / kTypingWordsPerMinute - minutes, 0.0);
  const std::string speed = minutes > 0.0 ? fmt::format("{:.0f}", static_cast<double>(words) / minutes) : "150";
  return {{"total_dictations", history.size()},
          {"total_words_dictated", words},
          {"estimated_minutes_saved", one_decimal(saved)},
          {"speaking_speed_wpm", speed}};
}

}  // namespace

json jsonrpc_result(const json& id, json result) {
  return {{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

json jsonrpc_error(const json& id, int code, std::string_view message) {
  return {{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

std::string mcp_json_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

json mcp_tool_list() {
  return json::array({
      tool("get_status",
           "Inspect Kavel desktop status, active transcription model, process RAM usage, and total saved dictations "
           "count.",
           json::object()),
      tool("search_dictations", "Search local dictation transcripts by keyword, phrase, or topic.",
           {{"query", property("string", "Search term or phrase to query")},
            {"limit", property("number", "Maximum number of results (default 10, max 50)")}},
           "query"),
      tool("get_recent_dictations", "Retrieve the most recent dictation transcripts from local storage.",
           {{"limit", property("number", "Number of transcripts to return (default 10, max 50)")}}),
      tool("get_dictation_by_id", "Get complete transcript text and metadata for a specific dictation entry by its ID.",
           {{"id", property("string", "Unique dictation ID")}}, "id"),
      tool("get_productivity_telemetry",
           "Retrieve productivity metrics: total words spoken today, estimated time saved vs typing, and speech rate.",
           json::object()),
  });
}

namespace {

struct ToolOutput {
  std::string text;
  bool is_error = false;
};

// The output of the tool `name`; none when there is no such tool.
std::optional<ToolOutput> run_mcp_tool(std::string_view name, const json& arguments) {
  // Shared, not copied: the tools only look at it.
  const auto shared_history = load_shared_history();
  const std::span<const HistoryEntry> history = *shared_history;
  if (name == "get_status") return ToolOutput{mcp_json_text(get_status(history.size()))};
  if (name == "search_dictations") return ToolOutput{search_dictations(history, arguments)};
  if (name == "get_recent_dictations") return ToolOutput{recent_dictations(history, arguments)};
  if (name == "get_dictation_by_id") {
    const std::string wanted = read_text_argument(arguments, "id");
    const auto found = std::ranges::find(history, wanted, &HistoryEntry::id);
    if (found == history.end()) return ToolOutput{fmt::format("Dictation with ID '{}' not found", wanted), true};
    std::string text;
    append_entry_text(text, *found);
    return ToolOutput{std::move(text)};
  }
  if (name == "get_productivity_telemetry") return ToolOutput{mcp_json_text(productivity_telemetry(history))};
  return std::nullopt;
}

json tool_not_found(const json& id, std::string_view name) {
  return jsonrpc_error(id, -32601, fmt::format("Tool not found: {}", name));
}

}  // namespace

json call_mcp_tool(std::string_view name, const json& arguments, const json& id) {
  auto output = run_mcp_tool(name, arguments);
  if (!output) return tool_not_found(id, name);
  return text_result(id, std::move(output->text), output->is_error);
}

std::string mcp_tool_reply_text(std::string_view name, const json& arguments, const json& id) {
  auto output = run_mcp_tool(name, arguments);
  if (!output) return mcp_json_text(tool_not_found(id, name));
  if (output->is_error) return mcp_json_text(text_result(id, std::move(output->text), true));
  // A tool's JSON output, written as the JSON library writes it, has only valid UTF-8 and no control
  // characters: as a string member it needs only its quotes and backslashes escaped. Escaping the
  // whole text again through the library took most of a search's time.
  std::string out = R"({"id":)" + mcp_json_text(id) + R"(,"jsonrpc":"2.0","result":{"content":[{"text":")";
  const std::string_view text = output->text;
  out.reserve(out.size() + text.size() + text.size() / 4 + 48);
  std::size_t from = 0;  // the start of the text not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"' && text[i] != '\\') continue;
    out.append(text, from, i - from);
    out += '\\';
    from = i;  // the character itself goes out with the next run
  }
  out.append(text, from);
  out += R"(","type":"text"}],"isError":false}})";
  return out;
}

}  // namespace kavel
