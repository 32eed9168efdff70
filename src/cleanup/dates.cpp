// Spoken clock times, time zones, weekdays, weekday ranges and month dates in their written
// forms: "quarter past 3" gives "3:15", "7 pm" gives "7:00 PM", "march 5 2026" gives
// "March 5, 2026".
#include <fmt/format.h>

#include <string_view>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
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
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

std::string month_date(const RegexCaptures& caps) {
  const std::string month = upper_first(caps.str(1));
  const std::string_view day = caps.str(2);
  if (auto year = caps.get(3)) return fmt::format("{} {}, {}", month, day, *year);
  return fmt::format("{} {}{}", month, day, ordinal_suffix(day));
}

// A time zone right after "AM" or "PM".
constexpr std::string_view kTimeZoneCues =
    "am_est>|am_pst>|am_cst>|am_mst>|am_utc>|am_gmt>|am_ist>|am_cet>|"
    "pm_est>|pm_pst>|pm_cst>|pm_mst>|pm_utc>|pm_gmt>|pm_ist>|pm_cet>";

// A month name followed by a day number.
constexpr std::string_view kMonthDayCues =
    "<january 0|<february 0|<march 0|<april 0|<may 0|<june 0|"
    "<july 0|<august 0|<september 0|<october 0|<november 0|<december 0";

}  // namespace

std::string format_dates_and_times(std::string text) {
  CuedText cued(std::move(text));
  const auto rule = [&cued](CleanupPattern id, const RuleCue& cue, std::string_view replacement_template) {
    cued.apply(cue, [&](std::string_view t) { return replace_named(id, t, replacement_template); });
  };
  const auto computed = [&cued](CleanupPattern id, const RuleCue& cue, const RegexReplacer& replacer) {
    cued.apply(cue, [&](std::string_view t) { return regex_replace_all_with(cleanup_pattern(id), t, replacer); });
  };
  rule(RE_DATETIME_01, {"quarter past 0"}, "$1:15");
  rule(RE_DATETIME_02, {"half past 0"}, "$1:30");
  computed(RE_DATETIME_03, {"quarter to 0"}, quarter_to);
  rule(RE_DATETIME_04, {"0_:_00_a_m>|0 00_a_m>"}, "$1:$2 AM");
  rule(RE_DATETIME_05, {"0_:_00_p_m>|0 00_p_m>"}, "$1:$2 PM");
  rule(RE_DATETIME_06, {"0_a_m>"}, "${1}${2}:00 AM");
  rule(RE_DATETIME_07, {"0_p_m>"}, "${1}${2}:00 PM");
  computed(RE_DATETIME_08, {"0:00 am|0:00 pm", false, kTimeZoneCues}, time_zone);
  rule(RE_DATETIME_09, {"0_oclock|0_o'clock"}, "$1:00");
  computed(RE_DATETIME_10, {"<monday>|<tuesday>|<wednesday>|<thursday>|<friday>|<saturday>|<sunday>"},
           capitalised_match);
  rule(RE_DATETIME_11, {" through "}, "$1 - $2");
  computed(RE_DATETIME_12, {kMonthDayCues}, month_date);
  return std::move(cued.text);
}

}  // namespace kavel
