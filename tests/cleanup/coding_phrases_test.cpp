#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class CodingPhrases : public testing::TestWithParam<StageCase> {};

TEST_P(CodingPhrases, FormatsShorthand) {
  EXPECT_EQ(kavel::format_code_comments(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodingPhrases,
    testing::Values(
        StageCase{"todo comment: refactor this", "// TODO: refactor this"},
        StageCase{"To do comment refactor", "// TODO: refactor"},
        StageCase{"x fixme comment a\nnext line", "x // FIXME: a\nnext line"},
        StageCase{"note comment n", "// NOTE: n"},
        StageCase{"bug comment: b", "// BUG: b"},
        StageCase{"docstring: returns x", "/// returns x"},
        StageCase{"line comment: plain", "// plain"},
        StageCase{"sql code block select 1", "```sql\nselect 1\n```"},
        StageCase{"code block SQL: select 1", "```sql\nselect 1\n```"},
        StageCase{"code block kotlin: x", "code block kotlin: x"},
        StageCase{"a arrow right b", "a --> b"},
        StageCase{"a thick arrow right b", "a ==> b"},
        StageCase{"a arrow left b bidirectional arrow c", "a <-- b <--> c"},
        StageCase{"done check glyph star bullet cross glyph", "done \u2713 \u2605 \u2717 "},
        StageCase{"hi at channel and at here, at everyone, x@ here", "hi @channel and @here, @everyone, x@here"},
        StageCase{"ok see attached thanks", "ok Please find the attached document. thanks"},
        StageCase{"let me know if you have questions", "Please let me know if you have any questions."}));

}  // namespace
