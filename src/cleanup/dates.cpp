// Spoken clock times, time zones, weekdays, weekday ranges and month dates in their written
// forms: "quarter past 3" gives "3:15", "7 pm" gives "7:00 PM", "march 5 2026" gives
// "March 5, 2026".
#include <fmt/format.h>

#include <string_view>

#include "cleanup/numbers_util.h"
#include "cleanup/patterns.h"
#include "cleanup/stages.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// "quarter to 1" is 12:45. An hour that is not read (0, or digits of another script) leaves the
// phrase as spoken: there is no hour before 0, and guessing one would write a wrong time.
std::string quarter_to(const RegexCaptures& caps) {
  const auto hour = parse_ascii_decimal(caps.str(1));
  if (!hour || *hour == 0) return std::string(caps.whole().text);
  return fmt::format("{}:45", *hour == 1 ? 12 : *hour - 1);
}

std::string time_zone(const RegexCaptures& caps) { return fmt::format("{} {}", caps.str(1), to_upper(caps.str(2))); }

std::string capitalised_match(const RegexCaptures& caps) { return upper_first(caps.whole().text); }

std::string_view ordinal_suffix(std::string_view day) {
  const auto value = parse_ascii_decimal(day);
  if (!value || (*value % 100 >= 11 && *value % 100 <= 13)) return "th";
  switch (*value % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

std::string month_date(const RegexCaptures& caps) {
  const std::string month = upper_first(caps.str(1));
  const std::string_view day = caps.str(2);
  if (auto year = caps.get(3)) return fmt::format("{} {}, {}", month, day, *year);
  return fmt::format("{} {}{}", month, day, ordinal_suffix(day));
}

}  // namespace

std::string format_dates_and_times(std::string text) {
  text = replace_named(RE_DATETIME_01, text, "$1:15");
  text = replace_named(RE_DATETIME_02, text, "$1:30");
  text = regex_replace_all_with(cleanup_pattern(RE_DATETIME_03), text, quarter_to);
  text = replace_named(RE_DATETIME_04, text, "$1:$2 AM");
  text = replace_named(RE_DATETIME_05, text, "$1:$2 PM");
  text = replace_named(RE_DATETIME_06, text, "${1}${2}:00 AM");
  text = replace_named(RE_DATETIME_07, text, "${1}${2}:00 PM");
  text = regex_replace_all_with(cleanup_pattern(RE_DATETIME_08), text, time_zone);
  text = replace_named(RE_DATETIME_09, text, "$1:00");
  text = regex_replace_all_with(cleanup_pattern(RE_DATETIME_10), text, capitalised_match);
  text = replace_named(RE_DATETIME_11, text, "$1 - $2");
  text = regex_replace_all_with(cleanup_pattern(RE_DATETIME_12), text, month_date);
  return text;
}

}  // namespace kavel
