#include "cleanup/internal/directives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kMarkup[] = {
    {"press control shift p", "<kbd>Ctrl</kbd> + <kbd>Shift</kbd> + <kbd>P</kbd>"},
    {"hit ctrl plus c", "<kbd>Ctrl</kbd> + <kbd>C</kbd>"},
    {"press shift tab", "<kbd>Shift</kbd> + <kbd>Tab</kbd>"},
    {"press control alt delete", "<kbd>Ctrl</kbd> + <kbd>Alt</kbd> + <kbd>Del</kbd>"},
    {"then press enter", "then <kbd>Enter</kbd>"},
    {"press ctrl plus escape", "<kbd>Ctrl</kbd> + <kbd>Esc</kbd>"},
    {"keyboard shortcut windows key e", "<kbd>Win</kbd> + <kbd>E</kbd>"},
    {"powershell prompt: get-process", "PS> get-process"},
    {"shell prompt ls -la", "$ ls -la"},
    {"command prompt dir", "C:\\> dir"},
    {"highlight the due date end highlight", "<mark>the due date</mark>"},
    {"collapsible details logs newline stack trace here end details",
     "<details>\n<summary>logs</summary>\n\nstack trace here\n</details>"},
};

TEST(ToneAndDirectives, WritesKeyCapsPromptsAndMarkup) {
  kavel::test::expect_rewrites(kavel::apply_tone_and_directives, kMarkup);
}

const StageCase kDirectives[] = {
    {"email draft to sarah about the launch: we are on track",
     "Subject: the launch\n\nHi Sarah,\n\nwe are on track\n\nBest regards,"},
    {"email draft about the launch: we are on track",
     "Subject: the launch\n\nHi Team,\n\nwe are on track\n\nBest regards,"},
    // Without a colon the subject takes all words but the last.
    {"email draft about lunch we should go", "Subject: lunch we should\n\nHi Team,\n\ngo\n\nBest regards,"},
    {"as an email: see you at noon", "Hi,\n\nsee you at noon\n\nBest regards,"},
    {"email draft: see you", "email draft: see you"},
    {"in three bullets: milk, eggs and bread", "- Milk.\n- Eggs.\n- Bread."},
    {"in three bullets: a, b", "- A.\n- B."},
    {"as bullets: salt and pepper, bread", "- Salt.\n- Pepper.\n- Bread."},
    {"as bullets: really?, done.", "- Really?.\n- Done."},
    {"as bullets: - * starred", "- * starred."},
    {"as bullets: ---", "as bullets: ---"},
    {"professionally: hey can't make it asap", "Hello cannot make it at your earliest convenience."},
    {"in a formal tone: thanks for reaching out, we're gonna fix it!",
     "Thank you for reaching out, we're going to fix it!"},
    {"concisely: i was just wondering if you could send the file in order to review it",
     "Please send the file to review it."},
    {"make it concise: at the end of the day, we ship", "We ship."},
    {"in short:", "in short:"},
    {"Thanks for coming professionally: ok", "Thanks for coming professionally: ok"},
};

TEST(ToneAndDirectives, AppliesALeadingDirective) {
  kavel::test::expect_rewrites(kavel::apply_tone_and_directives, kDirectives);
}

// The body of a directive is all the rest of the dictation, paragraphs after a spoken
// "new paragraph" included.
const StageCase kMultiParagraphBodies[] = {
    {"as an email: first part\n\nsecond part", "Hi,\n\nfirst part\n\nsecond part\n\nBest regards,"},
    {"email draft to bob about plans\n\nline one\n\nline two",
     "Subject: plans\n\nHi Bob,\n\nline one\n\nline two\n\nBest regards,"},
    {"professionally: thanks\n\ngonna call", "Thank you\n\ngoing to call."},
    {"concisely: in order to  ship\n\nwe test", "To ship\n\nwe test."},
    {"as bullets: milk, eggs\nand more", "- Milk.\n- Eggs\nand more."},
};

TEST(ToneAndDirectives, TakesTheWholeRestOfTheTextAsTheBody) {
  kavel::test::expect_rewrites(kavel::apply_tone_and_directives, kMultiParagraphBodies);
}

TEST(ShortcutKeyLabel, NamesKeysByTheTable) {
  const StageCase cases[] = {
      {"control", "Ctrl"},  {" Windows Key ", "Win"},
      {"RETURN", "Enter"},  {"up arrow", "Up"},
      {"p", "P"},           {"F5", "F5"},
      {"pageUP", "Pageup"}, {"", ""},
  };
  kavel::test::expect_rewrites([](const std::string& key) { return kavel::shortcut_key_label(key); }, cases);
}

TEST(FormatBulletLines, MakesOneLinePerNonEmptyItem) {
  const std::vector<std::string_view> items = {"  milk ", "", " \u2022\u2022 eggs;", "-*-", "done.", "why?"};
  EXPECT_EQ(kavel::format_bullet_lines(items), (std::vector<std::string>{"- Milk.", "- Eggs;", "- Done.", "- Why?."}));
}

}  // namespace
