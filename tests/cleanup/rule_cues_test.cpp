#include "cleanup/internal/rule_cues.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cleanup/internal/snippets.h"
#include "cleanup/internal/stages.h"
#include "core/unicode.h"

namespace {

using kavel::cue_present;
using kavel::fold_cue_text;
using kavel::holds_phrase;

TEST(RuleCues, FoldCaseDigitsAndWhiteSpace) {
  EXPECT_EQ(fold_cue_text("Call\t\t555 -\u00A0 12\u0663\n\nNOW").folded, "call 000 - 000 now");
  EXPECT_EQ(fold_cue_text("\u017Fix \u212Ailo").folded, "six kilo");
  EXPECT_EQ(fold_cue_text("EMOJ\u0130").folded, "emoji");
  EXPECT_EQ(fold_cue_text("caf\u00E9 \u00B2").folded, "caf\u00E9 0");
  EXPECT_EQ(fold_cue_text("").folded, "");
}

TEST(RuleCues, MatchWordsOptionalSpacesAndBoundaries) {
  const auto cues = fold_cue_text("Meet at 10am, then 7 PM; a m v p of api");
  const struct {
    kavel::RuleCue cue;
    bool present;
  } cases[] = {
      // clang-format off
      {{"00_a_m"}, true},        {{"0_p_m"}, true},          {{"00 pm"}, false},
      {{"<mvp>|<m v p>"}, true}, {{"<a m a>"}, false},       {{"<pi>"}, false},
      {{"pi>"}, true},           {{"<api>"}, true},          {{"zzz|then"}, true},
      {{"then", false, "xyz"}, false}, {{"then", false, "meet|xyz"}, true},
      {{"", true}, true},        {{"%"}, false},             {{}, true},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cue.words) + " / " + std::string(c.cue.also));
    EXPECT_EQ(cue_present(cues, c.cue), c.present);
  }
  EXPECT_FALSE(cue_present(fold_cue_text("no digits here"), {"", true}));
}

TEST(RuleCues, RefoldingForgetsTheOldText) {
  auto cues = fold_cue_text("open paren \u00B2");
  kavel::refold_cue_text(cues, "close brace caf\u00E9");
  EXPECT_EQ(cues.folded, "close brace caf\u00E9");
  EXPECT_FALSE(cue_present(cues, {"paren|en"}));
  EXPECT_FALSE(cues.folded_other_numbers);
  EXPECT_TRUE(cue_present(cues, {"<brace>"}));
  EXPECT_TRUE(cue_present(cues, {"caf\u00E9"}));  // a cue beyond ASCII is searched for
  EXPECT_FALSE(cue_present(cues, {"\u00E9e"}));
}

// A fold of the text folded just before is served again; a text of the same length is not it.
TEST(RuleCues, FoldingAgainGivesTheSameFold) {
  for (int round = 0; round < 2; ++round) {
    for (const char* text : {"open paren", "open brace", "OPEN\tBRACE"}) {
      const auto cues = fold_cue_text(text);
      EXPECT_EQ(cues.folded, std::string_view(text).ends_with("paren") ? "open paren" : "open brace");
      EXPECT_EQ(cue_present(cues, {"paren"}), std::string_view(text).ends_with("paren"));
    }
  }
}

TEST(RuleCues, OtherNumberCharactersLiftWordBoundaries) {
  // A superscript two is a number but no word character: "x²api" has a word start before "api".
  EXPECT_TRUE(cue_present(fold_cue_text("x\u00B2api"), {"<api>"}));
  EXPECT_FALSE(cue_present(fold_cue_text("x2api"), {"<api>"}));
}

// A phrase condition of a stage is a plain search in the lower-cased text: other white space,
// the long s and digits of another script are not the phrase's letters, the Kelvin sign and the
// dotted capital I (which lower-case to "k" and to "i" with a dot) are. The cue test in front of
// it never changes the answer.
TEST(RuleCues, PhraseConditionsSearchTheLowerCasedText) {
  const struct {
    const char* text;
    const char* phrases;
    bool held;
  } cases[] = {
      {"Item 1, then ITEM 2", "item 1|item 2", true},
      {"item 3 alone", "item 1|item 2|item one", false},
      {"item 13", "item 1", true},
      {"fire  emoji", "fire emoji", false},
      {"fire\temoji", "fire emoji", false},
      {"fire\u00A0emoji", "fire emoji", false},
      {"thumb\u017F up emoji", "thumbs up emoji", false},
      {"chec\u212A emoji", "check emoji", true},
      {"FIRE EMOJ\u0130", "fire emoji", true},
      {"\u0130tem 1", "item 1", false},
      {"item \u0661", "item 1", false},
      {"", "emoji", false},
  };
  for (const auto& c : cases) {
    for (const bool cue_tests : {true, false}) {
      SCOPED_TRACE(std::string(c.text) + " / " + c.phrases + (cue_tests ? "" : " without cue tests"));
      kavel::set_cue_tests_enabled(cue_tests);
      EXPECT_EQ(holds_phrase(c.text, c.phrases), c.held);
    }
  }
  kavel::set_cue_tests_enabled(true);
}

// Dictations that exercise every rule of the stages, each also tried in variants that the cue
// tests must see through: other white space, capitals, the long s and the Kelvin sign, digits of
// another script.
// clang-format off
const char* const kCorpus[] = {
    // Inline math.
    "what is 15 percent of 80", "20 % off 80", "the square root of 16", "4 squared and 2 cubed",
    "2 to the power of 10", "2 power 3", "1.5 times 2", "3 * 4", "calculate 3 x 4", "6 multiplied by 7",
    "10 divided by 4", "10 over 3", "8 / 2", "0.1 plus 0.2", "2+2", "10 minus 15", "10 - 4 equals", "9-4 is over",
    // Numbers, currencies and units.
    "zero point five", "three point one four", "3 point 75", "twenty five dollars", "one thousand dollars",
    "ten bucks", "fifty euros", "twenty five pounds sterling", "5 dollars and 50 cents", "25 bucks", "12 euros",
    "10 pounds sterling", "1,000 yen", "500 rupees", "40 cad", "25 canadian dollars", "30 AUD",
    "seventy five percent", "zero percent", "12.5percent", "2 terabytes", "512gb", "8 MB", "64 kb", "60 fps",
    "30 miles per hour", "100 kmh", "90 km / h", "3.2 ghz", "440 megahertz", "20 khz", "500ms", "5 us",
    "10 nanoseconds", "a 4k resolution screen", "8K resolution", "Step number 3", "version no. 2",
    "16 by 9 aspect ratio", "4 to 3 aspect ratio", "1920 by 1080", "1 gigabit per second", "100 mbps",
    "64 kbps", "98.6 degrees fahrenheit", "20 degree celsius", "90 degrees", "25 basis points", "50 bps", "q4",
    "quarter 3 2024", "plus or minus 5%", "plus minus 0.5", "x is greater than or equal to y",
    "less than or equal to", "x is not equal to y", "approximately equal to",
    // Phone numbers.
    "call one eight hundred five five five one two one two", "plus one eight hundred five five five one two one two",
    "plus one four one five five five five one two one two", "my number is five five five oh one two three",
    "(one two three four five six seven)", "call 555 1212", "phone: 415 555 1212", "reach me at 555 1212",
    "+1 415-555-1212", "+1 800 555 1212", "1-800 5551212",
    // Dates and times.
    "quarter past 3", "half past 12", "quarter to 1", "3 30 pm", "3:30pm", "at 9:05 a m", "7 pm", "7 a m",
    "3:30 pm est", "5 oclock", "5 o'clock", "see you monday", "monday through friday", "march 5 2026",
    "March 5th, 2026", "june 22",
    // Callouts, addresses and paths.
    "note callout: check the logs", "> callout tip use it", "It failed. warning alert do not retry",
    "one\nNOTE callout keep it", "one nine two dot one six eight dot one dot ten", "ten . zero . zero . one",
    "192.168.1.10 colon 8080", "10.0.0.0 slash 8", "10.0.0.0/16", "percent app data percent",
    "percent My Var percent slash roaming", "c colon backslash users backslash me backslash documents",
    "d:/games / saves", "slash etc slash nginx slash sites", "tilde slash dot config", "tilde / projects",
    "dot dot slash src", "dot slash run dot sh", "/var/log dot txt",
    // Key combinations, prompts, directives.
    "press control shift p", "hit ctrl plus c", "shortcut windows key e", "then press enter",
    "powershell prompt: get-process", "shell prompt ls -la", "command prompt dir",
    "highlight the due date end highlight", "mark this end mark",
    "collapsible details logs newline stack trace here end details",
    "email draft to sarah about the launch: we are on track", "as an email: see you at noon",
    "in three bullets: milk, eggs and bread", "professionally: hey can't make it asap",
    "concisely: i was just wondering if you could send the file in order to review it",
    // Markdown.
    "heading one Introduction", "First part. heading two Details", "intro\n\nheader 3 Setup",
    "block quote to be", "line\nquote block wise words", "Done. task item buy milk", "checkbox call mom",
    "completed task ship it", "one\ndone task two", "a horizontal rule here", "bold very important end bold",
    "make this bold", "italic hello end italic", "make that italics", "inline code npm i end code",
    "strikethrough old end strikethrough", "cross out this end cross out", "open bracket x close bracket",
    "left curly brace y right brace", "open angle bracket div close angle bracket",
    "use triple backticks then backtick", "back tick", "footnote see the appendix, page 4",
    "citation smith 2020",
    // Jargon and acronyms.
    "c plus plus", "c ++11", "see sharp and f sharp", "type script and javascript", "post gres", "next.js",
    "node js", "vue js", "tailwind css", "kube net es", "k eight s", "k8s", "neutra lino", "pie torch",
    "ten sor flow", "web pack", "git hub", "git lab", "v s code", "vscode", "visual studio code", "j son",
    "yam el", "no sql", "graph ql", "gql", "rest api", "grpc", "a p i", "api", "s d k", "c l i", "u r l",
    "u u i d", "h t t p s", "https", "http://x", "ci / cd", "c i c d", "o auth", "j w t", "c p u", "gpu",
    "s s d", "a w s", "gcp", "s three", "e c two", "tldr: read this", "t l d r", "too long didn't read",
    "f y i", "asap", "w i p", "e t a", "faq", "i m h o", "imo", "a f a i k", "brb", "p o c", "mvp",
    "k p i s", "kpi", "r o i", "ceo", "c t o", "cfo", "coo", "p r", "qa", "d m s", "dm", "o o o", "eod",
    "e o w", "wfh", "one on one", "1 on 1", "a k a", "btw", "t g i f", "idk", "i r l", "a m a", "nsfw",
    "year over year", "quarter over quarter", "month over month", "compound annual growth rate",
    "annual recurring revenue", "monthly recurring revenue", "customer acquisition cost", "lifetime value",
    "e b i t d a", "price to earnings ratio", "I am a teacher", "it's three",
    // Web addresses.
    "h t t p s colon slash slash example dot com", "http // test dot org", "w w w dot example dot com",
    "localhost colon 8080", "mail john dot smith at gmail dot com", "Jane underscore Doe at Example dot ORG",
    "write to a-b at c.co.uk", "see example dot com", "example.com slash docs slash api",
    "https://example.com / docs", "www.test.io slash a",
    // Sound tags, subtitle credits and self-corrections.
    "[applause] so (laughter) we begin", "Thanks for watching!", "please subscribe", "subtitles by Anna.",
    "translated by Bob", "at 5 actually make that 6", "red scratch that blue", "Tuesday no wait Wednesday",
    "Tuesday, I mean Wednesday", "two or rather three", "five, actually six",
    // Snippets and the user's dictionary (see kStages).
    "insert sign off", "my addr please", "ADDR snippet", "see kubernetes and k 8 s", "Room 101 is free",
    // Enclosures.
    "say in quotes hello world end quote", "put in quotes yes", "in single quotes a end single quote",
    "open quote hi close quote", "in parentheses optional", "in brackets x close bracket",
    "in curly braces y end curly braces", "in backticks npm i",
    // Spoken punctuation.
    "Hello comma world period", "new paragraph next new line last", "full stop", "question mark",
    "exclamation point", "a colon b semicolon c", "open paren x close paren", "left bracket y right bracket",
    "open brace z close brace", "wait dot dot dot ellipsis", "example dot com", "forward slash and backslash",
    "at sign hashtag dollar sign percent sign", "ampersand and sign asterisk star sign", "a underscore b",
    "plus sign equals sign", "em dash en dash", "well hyphen known dash done", "single quote open single quote x",
    // Lists.
    "sub bullet a nested item b", "bullet point milk bullet point eggs", "item 1 a item 2 b",
    "item one a item two b", "first wash second dry third fold", "firstly this secondly that", "item 3 alone",
    "at first it failed. second try",
    // Case styles, tables and emojis.
    "camel case get user name", "in snake case file name", "all caps warning then", "screaming snake case max size",
    "uppercased words", "table headers name column role new row Ann column lead", "fire emoji and the rocket emoji",
    "thumbs up emoji", "100 emoji", "check emoji",
    // Code comments, blocks, arrows, glyphs and mentions.
    "todo comment: refactor", "fix me comment a", "note comment n", "bug comment: b", "docstring: returns x",
    "line comment plain", "code block python: print(1)", "sql code block select 1", "bidirectional arrow",
    "fat arrow right", "arrow right arrow left", "star glyph check glyph cross glyph", "at channel at here",
    "at everyone", "see attached", "let me know if you have any questions",
    // Translation and loanwords.
    "translate to spanish: thank you", "in french: hello.", "deja vu vis a vis", "et cetera per se",
    // Fillers, capitals and spacing.
    "um so, you know, it works", "you know, fine", "uh you know", "it is, like, big", "um like yes", "Like, wow",
    "i'm sure i've seen it and i'll say i'd've", "i think i.e. so", "hello . world , ok", "a ,, b",
    "\" quoted \" ( x ) [ y ] { z }", "mail me @ home at @ x", "$ 5 and 5 % off", "# tag\n## Notes",
    "a,b and 1,000", "  lots   of \t space\n\n\n\nend  ", "\u2014dash\u2013 ;leading",
    // Developer mode operators.
    "a fat arrow b thin arrow c", "x triple equals y strictly not equals z", "a double equals b not equals c",
    "x plus equals 1 minus equals times equals divide equals", "a logical and b logical or c double pipe",
    "std colon colon vec scope resolution", "a double question mark b question mark dot c",
    "triple backticks", "open curly close curly left bracket right bracket open paren close paren",
    "console dot log print line semicolon", "dash dash verbose dash l hyphen x", "cd dot dot dot dot slash dot slash",
    "git add dot pointer arrow", "a greater or equal b less than or equal to c", "i plus plus j minus minus",
    "walrus operator pipe forward spread operator", "bitwise and bitwise or bitwise xor left shift right shift",
    "turbo fish", "n mod equals 2",
};
// clang-format on

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

std::string to_ascii_upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::vector<std::string> variants(const std::string& text) {
  std::string arabic_digits = text;
  for (char d = '0'; d <= '9'; ++d) {
    std::string indic;
    kavel::append_code_point(indic, U'\u0660' + static_cast<char32_t>(d - '0'));
    arabic_digits = replace_all(arabic_digits, std::string(1, d), indic);
  }
  return {
      text,
      to_ascii_upper(text),
      replace_all(text, " ", "\t"),
      replace_all(text, " ", "  "),
      replace_all(text, " ", "\u00A0"),
      replace_all(text, " ", "\n"),
      replace_all(replace_all(text, "s", "\u017F"), "k", "\u212A"),
      arabic_digits,
      "The note: " + text + ". Then " + text + "!",
  };
}

using Stage = std::string (*)(std::string);

const kavel::SnippetRule kSnippets[] = {{"sign off", "Best,\nMe"}, {"addr", "1 Main St"}, {"straße", "road"}};
const kavel::DictionaryRule kDictionary[] = {{"kubernetes", "Kubernetes"}, {"k 8 s", "K8s"}, {"room 101", "R101"}};

const Stage kStages[] = {
    kavel::remove_hallucinations,
    kavel::apply_self_corrections,
    kavel::format_code_operators,
    [](std::string text) { return kavel::expand_snippets(std::move(text), kSnippets); },
    [](std::string text) { return kavel::apply_custom_dictionary(std::move(text), kDictionary); },
    kavel::apply_case_styles,
    kavel::apply_enclosure_phrases,
    kavel::convert_spoken_punctuation,
    kavel::format_spoken_lists,
    kavel::evaluate_inline_math,      kavel::format_numbers_and_units,      kavel::format_dates_and_times,
    kavel::format_paths_and_networks, kavel::apply_tone_and_directives,     kavel::format_markdown,
    kavel::format_code_comments,      kavel::apply_translation_directive,   kavel::format_spoken_table,
    kavel::strip_filler_words,        kavel::capitalize_sentences,          kavel::insert_spoken_emojis,
    kavel::apply_tech_jargon,         kavel::apply_conversational_acronyms,
    kavel::format_urls_and_emails,    kavel::normalize_spacing,
};

std::string run_all(std::string text) {
  for (Stage stage : kStages) text = stage(std::move(text));
  return text;
}

// The cue tests only save work: every stage gives the same text with them and without them.
// The stages run in pipeline order (developer mode's operators included).
TEST(RuleCues, NeverChangeAStageResult) {
  std::size_t changed = 0;
  for (const char* base : kCorpus) {
    for (const std::string& text : variants(base)) {
      for (std::size_t i = 0; i < std::size(kStages); ++i) {
        kavel::set_cue_tests_enabled(true);
        const std::string with_cues = kStages[i](text);
        kavel::set_cue_tests_enabled(false);
        const std::string without_cues = kStages[i](text);
        kavel::set_cue_tests_enabled(true);
        EXPECT_EQ(with_cues, without_cues) << "stage " << i << " on: " << text;
        changed += with_cues != text;
      }
      kavel::set_cue_tests_enabled(false);
      const std::string all_without_cues = run_all(text);
      kavel::set_cue_tests_enabled(true);
      EXPECT_EQ(run_all(text), all_without_cues) << "all stages on: " << text;
    }
  }
  // The corpus is only worth something while its texts are rewritten.
  EXPECT_GT(changed, std::size(kCorpus) * 4);
}

}  // namespace
