#include "cleanup/internal/inline_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kOperations[] = {
    {"what is 5 plus 3", "8"},
    {"What is 5 plus 3?", "8?"},
    {"5 plus 3 equals", "8"},
    {"sum of 2 plus 2", "4"},
    {"how much is 20% of 50", "10"},
    {"15 percent of 80", "12"},
    {"20 percent off 80", "64"},
    {"the square root of 16", "4"},
    {"square root of 2", "1.4142"},
    {"4 squared", "16"},
    {"2 cubed", "8"},
    {"2 to the power of 10", "1,024"},
    {"1.5 times 2", "3"},
    {"1000 times 1000", "1,000,000"},
    {"10 divided by 4", "2.5"},
    {"10 over 3", "3.3333"},
    {"7 divided by 0", "undefined"},
    {"what is 7 / 0.0000000001", "undefined"},
    {"0.1 plus 0.2", "0.3"},
    {"10 minus 15", "-5"},
    {"10 - 4 equals", "6"},
    {"999999.99999 plus 0", "1000000"},
    {"999999 plus 1", "1,000,000"},
    {"10 to the power of 400", "inf"},
};

TEST(InlineMath, EvaluatesEachOperation) { kavel::test::expect_rewrites(kavel::evaluate_inline_math, kOperations); }

const StageCase kRuleOrder[] = {
    // One pass per rule: a result is not combined again by the rule that made it.
    {"2 plus 3 plus 4", "5 plus 4"},
    // Plus runs before minus, times before plus.
    {"10 minus 2 plus 3", "5"},
    {"5 plus 3 times 2", "11"},
    // Without a trigger word nothing runs; any trigger lets every rule run on the whole text.
    {"3 x 4", "3 x 4"},
    {"calculate 3 x 4", "12"},
    {"overall 3 x 4", "overall 12"},
    {"the ratio 1/2 is over", "the ratio 1/2 is over"},
    {"", ""},
};

TEST(InlineMath, RunsTheRulesInOrderOnlyAfterATrigger) {
  kavel::test::expect_rewrites(kavel::evaluate_inline_math, kRuleOrder);
}

// A "-" between digits is arithmetic only with white space on both sides: phone numbers,
// ranges and dates stay as written even when a trigger word is in the text.
const StageCase kHyphens[] = {
    {"call 555-1234 over lunch", "call 555-1234 over lunch"},
    {"the release on 2024-03-15 is over", "the release on 2024-03-15 is over"},
    {"pages 10-20 plus the appendix", "pages 10-20 plus the appendix"},
    {"what is 9 - 4", "5"},
};

TEST(InlineMath, TakesAHyphenAsMinusOnlyBetweenSpaces) {
  kavel::test::expect_rewrites(kavel::evaluate_inline_math, kHyphens);
}

// Digits of other scripts match the patterns but are not read as 0: the phrase stays.
const StageCase kOtherDigits[] = {
    {"\u0663 plus \u0664", "\u0663 plus \u0664"},
    {"what is 3 times \u0664 and 2 plus 2", "what is 3 times \u0664 and 4"},
};

TEST(InlineMath, LeavesOperandsInOtherDigitsAsSpoken) {
  kavel::test::expect_rewrites(kavel::evaluate_inline_math, kOtherDigits);
}

TEST(InlineMath, ReadsAnOverlongOperandAsInfinity) {
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_EQ(kavel::evaluate_inline_math(huge + " plus 1"), "inf");
  EXPECT_EQ(kavel::evaluate_inline_math(huge + " minus " + huge), "NaN");
  EXPECT_EQ(kavel::evaluate_inline_math("0." + std::string(400, '0') + "1 plus 2"), "2");
}

TEST(FormatMathResult, WritesWholeFractionalAndNonFiniteValues) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1234567, "1,234,567"},
      {-1234.0000001, "-1,234"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {2.0 / 3, "0.6667"},
      {0.00005, "0.0001"},
      {1e19, "9,223,372,036,854,775,807"},
      {-1e19, "-9,223,372,036,854,775,808"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(kavel::format_math_result(c.value), c.expected);
  }
}

}  // namespace
