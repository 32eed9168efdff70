#include <gtest/gtest.h>

#include <string>

#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kBlocks[] = {
    {"heading one Introduction", "# Introduction"},
    {"# heading one Introduction", "# Introduction"},
    {"markdown header 3 Setup", "### Setup"},
    {"First part. heading two Details", "First part.\n\n## Details"},
    {"intro\n\nheading four Notes", "intro\n\n#### Notes"},
    {"see heading one below", "see heading one below"},
    {"heading 10", "heading 10"},
    {"block quote to be or not", "> to be or not"},
    {"line one\nblock quote wise words", "line one\n> wise words"},
    {"Done. task item buy milk", "Done.\n- [ ] buy milk"},
    {"checkbox call mom", "- [ ] call mom"},
    {"completed task ship it", "- [x] ship it"},
    {"one\ndone task two", "one\n- [x] two"},
};

TEST(Markdown, WritesBlockDirections) { kavel::test::expect_rewrites(kavel::format_markdown, kBlocks); }

const StageCase kInline[] = {
    {"a horizontal rule here", "a --- here"},
    {"bold very important end bold", "**very important**"},
    {"bold a end bold and b end bold", "**a** and b end bold"},
    {"italics hello end italics", "italics hello end italics"},
    {"italic hello end italic", "*hello*"},
    {"make this bold and that bold", "**this** and that bold"},
    {"make this italic", "*this*"},
    {"bold one\ntwo end bold", "bold one\ntwo end bold"},
    {"run inline code npm i end code", "run `npm i`"},
    {"strikethrough old end strikethrough", "~~old~~"},
    {"open bracket x close bracket", "{x}"},
    {"open angle bracket div close angle bracket", "<div>"},
    {"use triple backticks then backtick", "use ``` then `"},
    {"two backticks", "two backticks"},
    {"footnote see the appendix, page 4", "[^1]: see the appendix, page 4"},
    {"citation smith 2020", "(Smith, 2020)"},
    {"citation smith 20", "citation smith 20"},
    {"citation smith2020", "citation smith2020"},
    {"nothing to format", "nothing to format"},
    {"", ""},
};

TEST(Markdown, WritesInlineDirections) { kavel::test::expect_rewrites(kavel::format_markdown, kInline); }

}  // namespace
