#include "cleanup/internal/snippets.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "cleanup/internal/patterns.h"
#include "cleanup/internal/prose_util.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/utilities.h"
#include "cleanup/internal/words_util.h"
#include "core/clock.h"
#include "core/once_slot.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};

OnceSlot<CleanupAppHandle>& cleanup_app_handle_slot() {
  static auto* slot = new OnceSlot<CleanupAppHandle>();  // never destroyed: detached threads may read it
  return *slot;
}

std::string read_clipboard_text() {
  const CleanupAppHandle* handle = cleanup_app_handle_slot().get();
  if (handle == nullptr || handle->read_clipboard == nullptr) return {};
  return to_valid_utf8(handle->read_clipboard().value_or(std::string{}));
}

std::string user_name() {
  for (const char* variable : {"USERNAME", "USER"}) {
    if (const char* value = std::getenv(variable)) return to_valid_utf8(value);
  }
  return "User";
}

// The values every placeholder of one expansion shares: one clock reading, one clipboard read.
struct PlaceholderValues {
  std::tm local{};
  std::string clipboard;
  std::string user;
};

std::tm local_now() {
  const std::time_t now = WallClock::to_time_t(wall_now());
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string date_text(const std::tm& t) {
  return fmt::format("{:04}-{:02}-{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::string time_text(const std::tm& t) { return fmt::format("{:02}:{:02}", t.tm_hour, t.tm_min); }

std::string time12_text(const std::tm& t) {
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  return fmt::format("{:02}:{:02} {}", hour, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
}

std::string placeholder_value(std::string_view name, const PlaceholderValues& v) {
  const std::tm& t = v.local;
  if (name == "date") return date_text(t);
  if (name == "time") return time_text(t);
  if (name == "time12") return time12_text(t);
  if (name == "datetime") return date_text(t) + " " + time_text(t);
  if (name == "year") return fmt::format("{:04}", t.tm_year + 1900);
  if (name == "month_num") return fmt::format("{:02}", t.tm_mon + 1);
  if (name == "month") return std::string(kMonthNames.at(static_cast<std::size_t>(t.tm_mon)));
  if (name == "day") return fmt::format("{:02}", t.tm_mday);
  if (name == "weekday") return std::string(kWeekdayNames.at(static_cast<std::size_t>(t.tm_wday)));
  if (name == "uuid") return random_uuid_v4();
  if (name == "clipboard" || name == "clip") return v.clipboard;
  if (name == "user") return v.user;
  if (name == "os") return "Windows 11 x64";
  return "Kavel Dictation";  // "author", the last name the pattern admits
}

std::optional<Regex> runtime_pattern(const std::string& pattern_text) {
  auto re = runtime_cleanup_pattern(pattern_text);
  if (!re) return std::nullopt;  // too large for the engine's limits: the entry is skipped
  return std::move(*re);
}

// A command word before the trigger ("insert", "paste snippet" ...) and an optional "snippet",
// "template" or "macro" after it are consumed with it; the space before the next word stays.
std::string command_pattern(std::string_view escaped_trigger) {
  return R"re((?i)\b(?:insert\s+snippet|expand\s+snippet|paste\s+snippet|type\s+snippet|insert|expand|macro|paste)\s+)re" +
         std::string(escaped_trigger) + R"re((?:\s*(?:snippet|template|macro))?(?:\b|(?=\s)|$))re";
}

std::string whole_phrase_pattern(std::string_view escaped_phrase) {
  return R"re((?i)\b)re" + std::string(escaped_phrase) + R"re(\b)re";
}

std::string expand_one_snippet(std::string text, std::string_view trigger, const SnippetRule& entry) {
  const std::string escaped = regex_escape(trigger);
  const std::optional<Regex> command = runtime_pattern(command_pattern(escaped));
  const std::optional<Regex> bare = runtime_pattern(whole_phrase_pattern(escaped));
  const bool whole_text = equals_ignoring_ascii_case(trim_trailing_punctuation(text), trigger);
  const bool bare_allowed = bare && (!entry.bare_only_as_whole_text || whole_text);
  const bool spoken = (command && regex_is_match(*command, text)) || (bare_allowed && regex_is_match(*bare, text));
  if (!spoken) return text;  // the placeholders (clock, clipboard) are read only for a spoken trigger

  const std::string insert = entry.replacement.contains('{') ? expand_snippet_placeholders(entry.replacement)
                                                             : std::string(entry.replacement);
  if (entry.bare_only_as_whole_text && whole_text) return insert;
  if (command) text = regex_replace_all_literal(*command, text, insert);
  if (bare_allowed) text = regex_replace_all_literal(*bare, text, insert);
  return text;
}

}  // namespace

std::string expand_snippet_placeholders(std::string_view replacement) {
  PlaceholderValues values;
  const std::string lower = ascii_lower(replacement);
  if (lower.contains("{clipboard}") || lower.contains("{clip}")) values.clipboard = read_clipboard_text();
  values.local = local_now();
  values.user = user_name();
  const auto fill = [&](const RegexCaptures& caps) { return placeholder_value(ascii_lower(caps.str(1)), values); };
  return regex_replace_all_with(cleanup_pattern(CleanupPattern::RE_SNIPPET_VAR_01), replacement, fill);
}

std::string expand_snippets(std::string text, std::span<const SnippetRule> snippets) {
  CuedText cued(std::move(text));
  for (const SnippetRule& entry : snippets) {
    const std::string_view trigger = trim(entry.trigger);
    if (trigger.empty() || !phrase_may_occur(cued.cues, trigger)) continue;
    cued.apply({}, [&](std::string_view t) { return expand_one_snippet(std::string(t), trigger, entry); });
  }
  return std::move(cued.text);
}

std::string apply_custom_dictionary(std::string text, std::span<const DictionaryRule> dictionary) {
  CuedText cued(std::move(text));
  for (const DictionaryRule& entry : dictionary) {
    const std::string_view from = trim(entry.from);
    if (from.empty() || !phrase_may_occur(cued.cues, from)) continue;
    const auto re = runtime_pattern(whole_phrase_pattern(regex_escape(from)));
    if (!re) continue;
    cued.apply({}, [&](std::string_view t) { return regex_replace_all_literal(*re, t, entry.to); });
  }
  return std::move(cued.text);
}

bool init_cleanup_app_handle(const CleanupAppHandle& handle) { return cleanup_app_handle_slot().set(handle); }

}  // namespace kavel
