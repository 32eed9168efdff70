// Callouts, spoken IPv4 addresses with ports and CIDR suffixes, Windows environment variables,
// Windows and Unix paths and a spoken file extension after a path.
#include "cleanup/internal/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// Each pass joins one more spoken segment to every path.
constexpr int kPathSegmentPasses = 10;

constexpr std::pair<std::string_view, std::string_view> kSpokenEnvironmentVariables[] = {
    {"tmp", "TMP"},
    {"temp", "TEMP"},
    {"path", "PATH"},
    {"appdata", "APPDATA"},
    {"app data", "APPDATA"},
    {"localappdata", "LOCALAPPDATA"},
    {"local app data", "LOCALAPPDATA"},
    {"userprofile", "USERPROFILE"},
    {"user profile", "USERPROFILE"},
    {"programfiles", "PROGRAMFILES"},
    {"program files", "PROGRAMFILES"},
    {"systemroot", "SYSTEMROOT"},
    {"system root", "SYSTEMROOT"},
    {"systemdrive", "SYSTEMDRIVE"},
    {"system drive", "SYSTEMDRIVE"},
};

constexpr std::array<std::string_view, 21> kOctetWords = {
    "zero",     "one",     "two",     "three",     "four",     "five",     "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

std::optional<unsigned> octet_word_value(std::string_view word) {
  if (word == "oh") return 0;
  for (std::size_t i = 0; i < kOctetWords.size(); ++i)
    if (kOctetWords[i] == word) return static_cast<unsigned>(i);
  return std::nullopt;
}

std::optional<unsigned> digit_word_value(std::string_view word) {
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') return static_cast<unsigned>(word[0] - '0');
  const auto value = octet_word_value(word);
  if (value && *value <= 9) return value;
  return std::nullopt;
}

std::string callout_kind(const RegexCaptures& caps, std::size_t first_group) {
  const auto kind = caps.get(first_group) ? caps.str(first_group) : caps.str(first_group + 1);
  return ascii_upper(kind);
}

std::string callout_at_start(const RegexCaptures& caps) { return fmt::format("> [!{}]\n> ", callout_kind(caps, 1)); }

std::string callout_after_break(const RegexCaptures& caps) {
  return fmt::format("{}\n\n> [!{}]\n> ", caps.str(1), callout_kind(caps, 2));
}

std::string ipv4_address(const RegexCaptures& caps) {
  std::array<unsigned, 4> octets{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto octet = parse_spoken_octet(caps.str(i + 1));
    if (!octet) return std::string(caps.whole().text);
    octets[i] = *octet;
  }
  return fmt::format("{}.{}.{}.{}", octets[0], octets[1], octets[2], octets[3]);
}

std::string environment_variable(const RegexCaptures& caps) {
  const std::string spoken = to_lower(trim(caps.str(1)));
  for (auto [name, variable] : kSpokenEnvironmentVariables)
    if (spoken == name) return fmt::format("%{}%", variable);
  std::string name = spoken;
  std::replace(name.begin(), name.end(), ' ', '_');
  return fmt::format("%{}%", ascii_upper(name));
}

std::string drive_path(const RegexCaptures& caps) {
  return fmt::format("{}:\\{}", ascii_upper(caps.str(1)), caps.str(2));
}

// Each pass joins one more spoken segment to every path; a pass runs only while one matches.
void join_segments(CuedText& cued, CleanupPattern id, const RuleCue& cue, std::string_view replacement_template) {
  const Regex& re = cleanup_pattern(id);
  for (int pass = 0; pass < kPathSegmentPasses && cue_present(cued.cues, cue) && regex_is_match(re, cued.text); ++pass)
    cued.apply({}, [&](std::string_view t) { return regex_replace_all(re, t, replacement_template); });
}

constexpr std::string_view kCalloutKinds = "note|warning|tip|important|caution";

}  // namespace

std::optional<std::uint8_t> parse_spoken_octet(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (auto value = parse_ascii_decimal(trimmed, 255, true)) return static_cast<std::uint8_t>(*value);
  const std::string lowered = to_lower(trimmed);
  if (auto value = octet_word_value(lowered)) return static_cast<std::uint8_t>(*value);
  const auto pieces = split_at_white_space(lowered);
  if (pieces.empty() || pieces.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (std::string_view piece : pieces) {
    const auto digit = digit_word_value(piece);
    if (!digit) return std::nullopt;
    value = value * 10 + *digit;
  }
  if (value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::string format_paths_and_networks(std::string text) {
  CuedText cued(std::move(text));
  const auto rule = [&cued](CleanupPattern id, const RuleCue& cue, std::string_view replacement_template) {
    cued.apply(cue, [&](std::string_view t) { return replace_named(id, t, replacement_template); });
  };
  const auto computed = [&cued](CleanupPattern id, const RuleCue& cue, const RegexReplacer& replacer) {
    cued.apply(cue, [&](std::string_view t) { return regex_replace_all_with(cleanup_pattern(id), t, replacer); });
  };
  cued.apply({kCalloutKinds}, [](std::string_view t) {
    return regex_replace_first_with(cleanup_pattern(RE_UNIT_PATH_01), t, callout_at_start);
  });
  computed(RE_UNIT_PATH_02, {kCalloutKinds}, callout_after_break);
  computed(RE_UNIT_PATH_03, {kCalloutKinds}, callout_after_break);
  computed(RE_UNIT_PATH_04, {" dot | . "}, ipv4_address);
  rule(RE_UNIT_PATH_05, {"0_colon|0_:", false, "0.0"}, "$1:$2");
  rule(RE_UNIT_PATH_06, {"0_slash|0_/", false, "0.0"}, "$1/$2");
  computed(RE_UNIT_PATH_07, {"percent"}, environment_variable);
  computed(RE_UNIT_PATH_08, {"colon|:", false, "slash|\\|/"}, drive_path);
  rule(RE_UNIT_PATH_09, {"%"}, "$1\\$2");
  join_segments(cued, RE_UNIT_PATH_10, {"\\"}, "$1\\$2");
  rule(RE_UNIT_PATH_11, {"slash|/"}, "/$1");
  rule(RE_UNIT_PATH_12, {"tilde"}, "~/.$1");
  rule(RE_UNIT_PATH_13, {"tilde"}, "~/$1");
  rule(RE_UNIT_PATH_14, {"dot dot"}, "../$1");
  rule(RE_UNIT_PATH_15, {"dot"}, "./$1");
  join_segments(cued, RE_UNIT_PATH_16, {" slash | / "}, "$1/$2");
  rule(RE_UNIT_PATH_17, {" dot "}, "$1.$2");
  return std::move(cued.text);
}

}  // namespace kavel
