// Dictated quantities in their written forms: decimals, money, percentages, units, numbered
// items, dimensions, ratios, quarters, tolerances and comparisons; phone numbers last.
#include <fmt/format.h>

#include <span>
#include <string_view>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/phone_numbers.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"

namespace kavel {
namespace {

// A row of a phrase table; `cue` is the phrase as the cue test sees it.
struct PhraseRule {
  std::string_view pattern;
  std::string_view replacement;
  std::string_view cue;
};

// Spoken decimals, matched as whole words with exactly one space between them.
constexpr std::string_view kDecimalPhrases[][2] = {
    {"zero point five", "0.5"}, {"one point five", "1.5"},        {"two point zero", "2.0"},
    {"two point five", "2.5"},  {"three point one four", "3.14"}, {"three point five", "3.5"},
    {"four point five", "4.5"}, {"nine point nine nine", "9.99"}, {"zero point zero", "0.0"},
};

// Templates: "$$" is one dollar sign. Longer phrases come before the shorter ones they contain.
constexpr PhraseRule kCurrencyPhraseRules[] = {
    {R"((?i)\btwenty\s+five\s+dollars\b)", "$$25", "twenty five dollars"},
    {R"((?i)\btwenty\s+dollars\b)", "$$20", "twenty dollars"},
    {R"((?i)\bfifty\s+dollars\b)", "$$50", "fifty dollars"},
    {R"((?i)\bfive\s+hundred\s+dollars\b)", "$$500", "five hundred dollars"},
    {R"((?i)\bone\s+thousand\s+dollars\b)", "$$1,000", "one thousand dollars"},
    {R"((?i)\bone\s+hundred\s+dollars\b)", "$$100", "one hundred dollars"},
    {R"((?i)\bten\s+dollars\b)", "$$10", "ten dollars"},
    {R"((?i)\bfive\s+dollars\b)", "$$5", "five dollars"},
    {R"((?i)\bone\s+dollar\b)", "$$1", "one dollar"},
    {R"((?i)\btwenty\s+five\s+bucks\b)", "$$25", "twenty five bucks"},
    {R"((?i)\btwenty\s+bucks\b)", "$$20", "twenty bucks"},
    {R"((?i)\bfifty\s+bucks\b)", "$$50", "fifty bucks"},
    {R"((?i)\bone\s+hundred\s+bucks\b)", "$$100", "one hundred bucks"},
    {R"((?i)\bten\s+bucks\b)", "$$10", "ten bucks"},
    {R"((?i)\bfive\s+bucks\b)", "$$5", "five bucks"},
    {R"((?i)\bone\s+buck\b)", "$$1", "one buck"},
    {R"((?i)\btwenty\s+five\s+euros\b)", "€25", "twenty five euros"},
    {R"((?i)\bfifty\s+euros\b)", "€50", "fifty euros"},
    {R"((?i)\bone\s+hundred\s+euros\b)", "€100", "one hundred euros"},
    {R"((?i)\bten\s+euros\b)", "€10", "ten euros"},
    {R"((?i)\bfive\s+euros\b)", "€5", "five euros"},
    {R"((?i)\btwenty\s+five\s+pounds\s+sterling\b)", "£25", "twenty five pounds sterling"},
    {R"((?i)\bfifty\s+pounds\s+sterling\b)", "£50", "fifty pounds sterling"},
};

constexpr PhraseRule kPercentPhraseRules[] = {
    {R"((?i)\bone\s+hundred\s+percent\b)", "100%", "one hundred percent"},
    {R"((?i)\bseventy\s+five\s+percent\b)", "75%", "seventy five percent"},
    {R"((?i)\btwenty\s+five\s+percent\b)", "25%", "twenty five percent"},
    {R"((?i)\bfifty\s+percent\b)", "50%", "fifty percent"},
    {R"((?i)\btwenty\s+percent\b)", "20%", "twenty percent"},
    {R"((?i)\bten\s+percent\b)", "10%", "ten percent"},
    {R"((?i)\bfive\s+percent\b)", "5%", "five percent"},
    {R"((?i)\bzero\s+percent\b)", "0%", "zero percent"},
};

using enum CleanupPattern;

constexpr NamedRule kMoneyRules[] = {
    {RE_NUMBER_02, "$$$1.$2", {"0 cent"}},
    {RE_NUMBER_03, "$$$1", {"0_dollar|0_buck"}},
    {RE_NUMBER_04, "€$1", {"0_euro"}},
    {RE_NUMBER_05, "£$1$2", {"0_pound"}},
    {RE_NUMBER_06, "¥$1", {"0_yen"}},
    {RE_NUMBER_07, "₹$1", {"0_rupee|0_inr"}},
    {RE_NUMBER_08, "CAD $$$1", {"0_canadian|0_cad"}},
    {RE_NUMBER_09, "AUD $$$1", {"0_australian|0_aud"}},
};

constexpr NamedRule kUnitRules[] = {
    {RE_NUMBER_10, "$1%", {"0_percent|0_%"}},
    {RE_NUMBER_11, "$1 TB", {"0_terabyte|0_tb"}},
    {RE_NUMBER_12, "$1 GB", {"0_gigabyte|0_gb"}},
    {RE_NUMBER_13, "$1 MB", {"0_megabyte|0_mb"}},
    {RE_NUMBER_14, "$1 KB", {"0_kilobyte|0_kb"}},
    {RE_NUMBER_15, "$1 fps", {"0_frame|0_fps"}},
    {RE_NUMBER_16, "$1 mph", {"0_mile|0_mph"}},
    {RE_NUMBER_17, "$1 km/h", {"0_kilometer|0_km"}},
    {RE_NUMBER_18, "$1 GHz", {"0_gigahertz|0_ghz"}},
    {RE_NUMBER_19, "$1 MHz", {"0_megahertz|0_mhz"}},
    {RE_NUMBER_20, "$1 kHz", {"0_kilohertz|0_khz"}},
    {RE_NUMBER_21, "$1 ms", {"0_millisecond|0_ms"}},
    {RE_NUMBER_22, "$1 µs", {"0_microsecond|0_us"}},
    {RE_NUMBER_23, "$1 ns", {"0_nanosecond|0_ns"}},
    {RE_NUMBER_24, "4K resolution", {"0k resolution"}},
    {RE_NUMBER_25, "8K resolution", {"0k resolution"}},
    {RE_NUMBER_26, "$1 #$2", {"number 0|no. 0"}},
    {RE_NUMBER_34, "$1:$2", {"0 aspect ratio"}},
    {RE_NUMBER_27, "${1}x${2}", {"0 by 0"}},
    {RE_NUMBER_28, "$1 Gbps", {"0_gigabit|0_gbps"}},
    {RE_NUMBER_29, "$1 Mbps", {"0_megabit|0_mbps"}},
    {RE_NUMBER_30, "$1 kbps", {"0_kilobit|0_kbps"}},
    {RE_NUMBER_31, "$1°F", {"0_degree", false, "fahrenheit"}},
    {RE_NUMBER_32, "$1°C", {"0_degree", false, "celsius"}},
    {RE_NUMBER_33, "$1°", {"0_degrees"}},
    {RE_NUMBER_35, "$1 bps", {"0_basis point|0_bps"}},
};

constexpr NamedRule kTrailingRules[] = {
    {RE_NUMBER_37, "±$1", {"minus 0"}},
    {RE_NUMBER_38, ">=", {"greater than or equal to"}},
    {RE_NUMBER_39, "<=", {"less than or equal to"}},
    {RE_NUMBER_40, "!=", {"not equal to"}},
    {RE_NUMBER_41, "≈", {"approximately equal to"}},
};

// Rows are fixed texts; a row that does not compile is skipped.
void apply_phrase_rules(CuedText& cued, std::span<const PhraseRule> rules) {
  for (const PhraseRule& rule : rules)
    cued.apply({rule.cue}, [&](std::string_view text) {
      auto re = table_pattern(rule.pattern);
      return re ? regex_replace_all(*re, text, rule.replacement) : std::string(text);
    });
}

void apply_decimal_phrases(CuedText& cued) {
  for (const auto& [phrase, written] : kDecimalPhrases)
    cued.apply({phrase}, [&](std::string_view text) {
      auto re = table_pattern(fmt::format("(?i)\\b{}\\b", phrase));
      return re ? regex_replace_all_literal(*re, text, written) : std::string(text);
    });
}

std::string fiscal_quarter(const RegexCaptures& caps) {
  if (auto year = caps.get(2)) return fmt::format("Q{} {}", caps.str(1), *year);
  return fmt::format("Q{}", caps.str(1));
}

}  // namespace

std::string format_numbers_and_units(std::string text) {
  CuedText cued(std::move(text));
  apply_decimal_phrases(cued);
  cued.apply({"0 point 0"}, [](std::string_view t) { return replace_named(RE_NUMBER_01, t, "$1.$2"); });
  apply_phrase_rules(cued, kCurrencyPhraseRules);
  apply_named_rules(cued, kMoneyRules);
  apply_phrase_rules(cued, kPercentPhraseRules);
  apply_named_rules(cued, kUnitRules);
  cued.apply({"q_0|quarter_0"}, [](std::string_view t) {
    return regex_replace_all_with(cleanup_pattern(RE_NUMBER_36), t, fiscal_quarter);
  });
  apply_named_rules(cued, kTrailingRules);
  return format_phone_numbers(std::move(cued.text));
}

}  // namespace kavel
