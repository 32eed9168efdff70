// Spoken arithmetic on numbers written in digits: "what is 15 percent of 80" becomes "12".
#include "cleanup/internal/inline_math.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "core/unicode.h"

namespace kavel {
namespace {

// An operand as the patterns capture it: ASCII digits with an optional fraction, or digits of
// another script. The latter are not read (nullopt) so the phrase stays as spoken instead of
// being computed with a wrong value.
std::optional<double> read_operand(std::string_view digits) {
  for (char c : digits)
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Only a very long digit string gets here: too large for a double, or a fraction too small.
    const std::string_view whole = digits.substr(0, digits.find('.'));
    return whole.find_first_not_of('0') == std::string_view::npos ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string group_thousands(std::uint64_t magnitude) {
  const std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string format_whole(double value) {
  const double rounded = std::round(value);  // halves away from zero
  std::int64_t whole = 0;
  if (rounded >= 9223372036854775808.0) {
    whole = std::numeric_limits<std::int64_t>::max();
  } else if (rounded <= -9223372036854775808.0) {
    whole = std::numeric_limits<std::int64_t>::min();
  } else {
    whole = static_cast<std::int64_t>(rounded);
  }
  const std::uint64_t magnitude =
      whole < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
  return (whole < 0 ? "-" : "") + group_thousands(magnitude);
}

// The text of a rule's result from its operands (b is unused by the one-operand rules).
using Operation = std::function<std::string(double a, double b)>;

// A match with an operand that is not read stays as it was.
std::string apply_math_rule(CleanupPattern id, std::string_view text, const Operation& operation) {
  return regex_replace_all_with(cleanup_pattern(id), text, [&](const RegexCaptures& caps) {
    const auto a = read_operand(caps.str(1));
    const auto b = caps.get(2) ? read_operand(caps.str(2)) : std::optional<double>(0.0);
    return a && b ? operation(*a, *b) : std::string(caps.whole().text);
  });
}

bool has_math_trigger(std::string_view text) {
  const std::string lowered = to_lower(text);
  return contains_any(lowered, {"percent", "%", "times", "multiplied", "divided", "over", "squared", "cubed",
                                "square root", "power", "calculate", "what is", "equals", "plus", "minus"});
}

}  // namespace

std::string format_math_result(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (std::fabs(value - std::trunc(value)) < 1e-6) return format_whole(value);
  std::string fixed = fmt::format("{:.4f}", value);
  while (!fixed.empty() && fixed.back() == '0') fixed.pop_back();
  while (!fixed.empty() && fixed.back() == '.') fixed.pop_back();
  return fixed;
}

std::string evaluate_inline_math(std::string text) {
  if (!has_math_trigger(text)) return text;
  using enum CleanupPattern;
  CuedText cued(std::move(text));
  const auto rule = [&cued](CleanupPattern id, std::string_view words, const Operation& operation) {
    cued.apply({words}, [&](std::string_view current) { return apply_math_rule(id, current, operation); });
  };
  rule(RE_MATH_01, "0_percent of 0|0_% of 0", [](double a, double b) { return format_math_result(a / 100 * b); });
  rule(RE_MATH_02, "0_percent off 0|0_% off 0", [](double a, double b) { return format_math_result(b - a / 100 * b); });
  rule(RE_MATH_03, "square root of 0", [](double a, double) { return format_math_result(std::sqrt(a)); });
  rule(RE_MATH_04, "0 squared", [](double a, double) { return format_math_result(a * a); });
  rule(RE_MATH_05, "0 cubed", [](double a, double) { return format_math_result(a * a * a); });
  rule(RE_MATH_06, "0_to the|0_power", [](double a, double b) { return format_math_result(std::pow(a, b)); });
  rule(RE_MATH_07, "0_times_0|0_multiplied by_0|0_*_0|0 x 0",
       [](double a, double b) { return format_math_result(a * b); });
  rule(RE_MATH_08, "0_divided by_0|0 over 0|0 / 0",
       [](double a, double b) -> std::string { return std::fabs(b) < 1e-9 ? "undefined" : format_math_result(a / b); });
  rule(RE_MATH_09, "0_plus_0|0_+_0", [](double a, double b) { return format_math_result(a + b); });
  rule(RE_MATH_10, "0_minus_0|0 - 0", [](double a, double b) { return format_math_result(a - b); });
  return std::move(cued.text);
}

}  // namespace kavel
