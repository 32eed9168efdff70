// Dictated quantities in their written forms: decimals, money, percentages, units, numbered
// items, dimensions, ratios, quarters, tolerances and comparisons; phone numbers last.
#include <fmt/format.h>

#include <span>
#include <string_view>

#include "cleanup/numbers_util.h"
#include "cleanup/patterns.h"
#include "cleanup/phone_numbers.h"
#include "cleanup/stages.h"

namespace kavel {
namespace {

struct PhraseRule {
  std::string_view pattern;
  std::string_view replacement;
};

// Spoken decimals, matched as whole words with exactly one space between them.
constexpr PhraseRule kDecimalPhraseRules[] = {
    {"zero point five", "0.5"},        {"one point five", "1.5"},  {"two point zero", "2.0"},
    {"two point five", "2.5"},         {"three point one four", "3.14"}, {"three point five", "3.5"},
    {"four point five", "4.5"},        {"nine point nine nine", "9.99"}, {"zero point zero", "0.0"},
};

// Templates: "$$" is one dollar sign. Longer phrases come before the shorter ones they contain.
constexpr PhraseRule kCurrencyPhraseRules[] = {
    {R"((?i)\btwenty\s+five\s+dollars\b)", "$$25"},
    {R"((?i)\btwenty\s+dollars\b)", "$$20"},
    {R"((?i)\bfifty\s+dollars\b)", "$$50"},
    {R"((?i)\bfive\s+hundred\s+dollars\b)", "$$500"},
    {R"((?i)\bone\s+thousand\s+dollars\b)", "$$1,000"},
    {R"((?i)\bone\s+hundred\s+dollars\b)", "$$100"},
    {R"((?i)\bten\s+dollars\b)", "$$10"},
    {R"((?i)\bfive\s+dollars\b)", "$$5"},
    {R"((?i)\bone\s+dollar\b)", "$$1"},
    {R"((?i)\btwenty\s+five\s+bucks\b)", "$$25"},
    {R"((?i)\btwenty\s+bucks\b)", "$$20"},
    {R"((?i)\bfifty\s+bucks\b)", "$$50"},
    {R"((?i)\bone\s+hundred\s+bucks\b)", "$$100"},
    {R"((?i)\bten\s+bucks\b)", "$$10"},
    {R"((?i)\bfive\s+bucks\b)", "$$5"},
    {R"((?i)\bone\s+buck\b)", "$$1"},
    {R"((?i)\btwenty\s+five\s+euros\b)", "€25"},
    {R"((?i)\bfifty\s+euros\b)", "€50"},
    {R"((?i)\bone\s+hundred\s+euros\b)", "€100"},
    {R"((?i)\bten\s+euros\b)", "€10"},
    {R"((?i)\bfive\s+euros\b)", "€5"},
    {R"((?i)\btwenty\s+five\s+pounds\s+sterling\b)", "£25"},
    {R"((?i)\bfifty\s+pounds\s+sterling\b)", "£50"},
};

constexpr PhraseRule kPercentPhraseRules[] = {
    {R"((?i)\bone\s+hundred\s+percent\b)", "100%"}, {R"((?i)\bseventy\s+five\s+percent\b)", "75%"},
    {R"((?i)\btwenty\s+five\s+percent\b)", "25%"},  {R"((?i)\bfifty\s+percent\b)", "50%"},
    {R"((?i)\btwenty\s+percent\b)", "20%"},         {R"((?i)\bten\s+percent\b)", "10%"},
    {R"((?i)\bfive\s+percent\b)", "5%"},            {R"((?i)\bzero\s+percent\b)", "0%"},
};

struct NamedRule {
  CleanupPattern id;
  std::string_view replacement_template;
};

using enum CleanupPattern;

constexpr NamedRule kMoneyRules[] = {
    {RE_NUMBER_02, "$$$1.$2"}, {RE_NUMBER_03, "$$$1"}, {RE_NUMBER_04, "€$1"},       {RE_NUMBER_05, "£$1"},
    {RE_NUMBER_06, "¥$1"},     {RE_NUMBER_07, "₹$1"},  {RE_NUMBER_08, "CAD $$$1"}, {RE_NUMBER_09, "AUD $$$1"},
};

constexpr NamedRule kUnitRules[] = {
    {RE_NUMBER_10, "$1%"},    {RE_NUMBER_11, "$1 TB"},   {RE_NUMBER_12, "$1 GB"},
    {RE_NUMBER_13, "$1 MB"},  {RE_NUMBER_14, "$1 KB"},   {RE_NUMBER_15, "$1 fps"},
    {RE_NUMBER_16, "$1 mph"}, {RE_NUMBER_17, "$1 km/h"}, {RE_NUMBER_18, "$1 GHz"},
    {RE_NUMBER_19, "$1 MHz"}, {RE_NUMBER_20, "$1 kHz"},  {RE_NUMBER_21, "$1 ms"},
    {RE_NUMBER_22, "$1 µs"},  {RE_NUMBER_23, "$1 ns"},   {RE_NUMBER_24, "4K resolution"},
    {RE_NUMBER_25, "8K resolution"}, {RE_NUMBER_26, "$1 #$2"}, {RE_NUMBER_34, "$1:$2"},
    {RE_NUMBER_27, "${1}x${2}"}, {RE_NUMBER_28, "$1 Gbps"}, {RE_NUMBER_29, "$1 Mbps"},
    {RE_NUMBER_30, "$1 kbps"}, {RE_NUMBER_31, "$1°F"}, {RE_NUMBER_32, "$1°C"},
    {RE_NUMBER_33, "$1°"},    {RE_NUMBER_35, "$1 bps"},
};

constexpr NamedRule kTrailingRules[] = {
    {RE_NUMBER_37, "±$1"}, {RE_NUMBER_38, ">="}, {RE_NUMBER_39, "<="}, {RE_NUMBER_40, "!="}, {RE_NUMBER_41, "≈"},
};

std::string apply_named_rules(std::string text, std::span<const NamedRule> rules) {
  for (const NamedRule& rule : rules) text = replace_named(rule.id, text, rule.replacement_template);
  return text;
}

// Rows are fixed texts; a row that does not compile is skipped.
std::string apply_phrase_rules(std::string text, std::span<const PhraseRule> rules) {
  for (const PhraseRule& rule : rules)
    if (auto re = table_pattern(rule.pattern)) text = regex_replace_all(*re, text, rule.replacement);
  return text;
}

std::string apply_decimal_phrases(std::string text) {
  for (const PhraseRule& rule : kDecimalPhraseRules)
    if (auto re = table_pattern(fmt::format("(?i)\\b{}\\b", rule.pattern)))
      text = regex_replace_all_literal(*re, text, rule.replacement);
  return text;
}

std::string fiscal_quarter(const RegexCaptures& caps) {
  if (auto year = caps.get(2)) return fmt::format("Q{} {}", caps.str(1), *year);
  return fmt::format("Q{}", caps.str(1));
}

}  // namespace

std::string format_numbers_and_units(std::string text) {
  text = apply_decimal_phrases(std::move(text));
  text = replace_named(RE_NUMBER_01, text, "$1.$2");
  text = apply_phrase_rules(std::move(text), kCurrencyPhraseRules);
  text = apply_named_rules(std::move(text), kMoneyRules);
  text = apply_phrase_rules(std::move(text), kPercentPhraseRules);
  text = apply_named_rules(std::move(text), kUnitRules);
  text = regex_replace_all_with(cleanup_pattern(RE_NUMBER_36), text, fiscal_quarter);
  text = apply_named_rules(std::move(text), kTrailingRules);
  return format_phone_numbers(std::move(text));
}

}  // namespace kavel
