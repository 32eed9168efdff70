#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class CodeOperators : public testing::TestWithParam<StageCase> {};

TEST_P(CodeOperators, TurnsSpokenOperatorsIntoSymbols) {
  EXPECT_EQ(kavel::format_code_operators(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeOperators,
    testing::Values(
        StageCase{"if x triple equals y", "if x === y"},
        StageCase{"x strictly not equal y", "x !== y"},
        StageCase{"a fat arrow b", "a => b"},
        StageCase{"a double equals b not equals c", "a == b != c"},
        StageCase{"call foo open paren close paren semicolon", "call foo();"},
        StageCase{"open curly close curly", "{}"},
        StageCase{"a open bracket close bracket", "a[]"},
        StageCase{"run it with dash dash verbose", "run it with --verbose"},
        StageCase{"ls dash l", "ls -l"},
        StageCase{"cd dot dot", "cd .."},
        StageCase{"dot dot slash src and dot slash run", "../ src and ./ run"},
        StageCase{"git add dot", "git add ."},
        StageCase{"i plus plus", "i++"},
        StageCase{"i minus minus", "i--"},
        StageCase{"x minus equals one", "x -= one"},
        StageCase{"a logical and b logical or c", "a && b || c"},
        StageCase{"std colon colon vec", "std::vec"},
        StageCase{"console dot log", "console.log"},
        StageCase{"print line", "println!"},
        StageCase{"a greater than or equal to b less or equal c", "a >= b <= c"},
        StageCase{"x walrus operator y", "x := y"},
        StageCase{"triple backticks code three backtick", "```code```"},
        StageCase{"collect turbofish", "collect::<>"},
        StageCase{"n mod equals 2", "n %= 2"},
        StageCase{"  spaced\t\tout ( ) [ ] { } ;  ", "spaced out () [] {};"},
        // The case styles run first; "double" ends the identifier.
        StageCase{"camel case user name double equals five", "userName == five"}));

}  // namespace
