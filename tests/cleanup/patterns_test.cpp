#include "cleanup/internal/patterns.h"

#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using enum kavel::CleanupPattern;
using kavel::cleanup_pattern;
using kavel::CleanupPattern;

// Declared first so that nothing else has compiled this pattern yet.
TEST(CleanupPatterns, ThreadsRacingForTheFirstUseShareOneCompiledPattern) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<const kavel::Regex*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[t] = &cleanup_pattern(RE_CODE_OP_45);
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto* re : seen) {
    EXPECT_EQ(re, seen[0]);
    EXPECT_EQ(re->code, seen[0]->code);
  }
}

TEST(CleanupPatterns, EveryNamedPatternCompilesUnderItsName) {
  ASSERT_GE(kavel::kCleanupPatternCount, 189u);
  for (std::size_t i = 0; i < kavel::kCleanupPatternCount; ++i) {
    const auto id = static_cast<CleanupPattern>(i);
    SCOPED_TRACE(std::string(kavel::cleanup_pattern_name(id)));
    const kavel::Regex& re = cleanup_pattern(id);
    EXPECT_EQ(kavel::regex_name(re), kavel::cleanup_pattern_name(id));
    EXPECT_EQ(kavel::regex_pattern(re), kavel::cleanup_pattern_text(id));
    EXPECT_EQ(&cleanup_pattern(id), &re);
  }
  EXPECT_EQ(kavel::cleanup_pattern_name(RE_MULTI_SPACE), "RE_MULTI_SPACE");
  EXPECT_EQ(kavel::cleanup_pattern_text(RE_CAPITALIZE_01), "\\bi\\b");
}

TEST(CleanupPatterns, SameTextUnderTwoNamesIsTwoSlots) {
  EXPECT_EQ(kavel::cleanup_pattern_text(RE_SPOKEN_PUNCT_08), kavel::cleanup_pattern_text(RE_CODE_OP_25));
  EXPECT_NE(cleanup_pattern(RE_SPOKEN_PUNCT_08).code, cleanup_pattern(RE_CODE_OP_25).code);
}

// Behaviour the stages rely on, one case per pattern property.
struct ReplaceCase {
  const char* what;
  CleanupPattern id;
  const char* text;
  const char* replacement_template;
  const char* expected;
};

const ReplaceCase kReplaceCases[] = {
    {"leading like only at the very start", RE_FILLER_05, "like, so\nlike, yes", "", "so\nlike, yes"},
    {"no leading like after a line break", RE_FILLER_05, "so\nlike, yes", "", "so\nlike, yes"},
    {"item number in Arabic-Indic digits", RE_LIST_03, "milk item \u0663 eggs", "\n$1. ", "milk\n\u0663. eggs"},
    {"comment text ends at the line break", RE_CODING_01, "todo comment fix this\nnext", "// TODO: $1",
     "// TODO: fix this\nnext"},
    {"lone lower-case i only", RE_CAPITALIZE_01, "i think I said i'm in", "I", "I think I said I'm in"},
    {"quoted stretch may cross a line break", RE_SPACING_03, "say \" hi\nthere \" now", "\"$1\"",
     "say \"hi\nthere\" now"},
    {"empty quotes are not a stretch", RE_SPACING_03, "a \"\" b", "<$1>", "a \"\" b"},
    {"three line feeds in a row only", RE_SPACING_16, "a\n\n\nb\n\r\n\nc", "\n\n", "a\n\nb\n\r\n\nc"},
    {"translation body runs to the end of the text", RE_TRANSLATE_01, "in french: good morning", "[$1|$2]",
     "[french|good morning]"},
    {"spoken e-mail address", RE_WEB_05, "mail john dot smith at gmail dot com today", "${1}@${2}.${3}",
     "mail john dot smith@gmail.com today"},
    {"e-mail with glued separators", RE_WEB_05, "write jane_doe at my-site.io", "${1}@${2}.${3}",
     "write jane_doe@my-site.io"},
    {"spoken domain", RE_WEB_06, "visit example dot com now", "${1}.${2}", "visit example.com now"},
    {"spoken sub-domain", RE_WEB_06, "see docs dot example . org", "${1}.${2}", "see docs dot example.org"},
    {"e-mail draft directive", RE_DIRECTIVE_09, " \t email draft to sarah about the launch: we are on track",
     "$1|$2|$3", "sarah|the launch|we are on track"},
    {"directive must open the text", RE_DIRECTIVE_12, "thanks professionally: hi", "X", "thanks professionally: hi"},
    {"word boundary after an accented word", RE_SPOKEN_PUNCT_04, "caf\u00e9 comma ok", ",", "caf\u00e9, ok"},
    {"no boundary inside a word with a mark", RE_SPOKEN_PUNCT_04, "comma\u0301", ",", "comma\u0301"},
};

TEST(CleanupPatterns, NamedPatternsKeepTheirMeaning) {
  for (const auto& c : kReplaceCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(c.id), c.text, c.replacement_template), c.expected);
  }
  EXPECT_EQ(kavel::regex_split(cleanup_pattern(RE_TABLE_03), "Name column Age next column City."),
            (std::vector<std::string_view>{"Name", "Age", "City."}));
}

// The rewritten patterns must find exactly what the nested originals find. These are the
// originals; on short texts their backtracking stays small.
struct Rewritten {
  CleanupPattern id;
  const char* nested_form;
};

const Rewritten kRewritten[] = {
    {RE_WEB_05,
     R"((?i)\b([a-zA-Z0-9]+(?:\s*(?:dot|\.|\_|\-|underscore|dash|hyphen)\s*[a-zA-Z0-9]+)*)\s+(?:at|@)\s+([a-zA-Z0-9\-]+(?:\s*(?:dot|\.)\s*[a-zA-Z0-9\-]+)*)\s*(?:\.|\s*dot\s*)(com|org|net|io|ai|dev|app|co|co\.uk|edu|gov|me|info|de|fr|es|uk|ca|in)\b)"},
    {RE_WEB_06,
     R"((?i)\b([a-zA-Z0-9\-]+(?:\s*(?:dot|\.)\s*[a-zA-Z0-9\-]+)*)\s+(?:dot|\.)\s+(com|org|net|io|ai|dev|app|co|co\.uk|edu|gov|xyz|tech)\b)"},
    {RE_DIRECTIVE_09,
     R"((?i)^(?:\s*)*(?:as\s+an\s+email|format\s+as\s+email|email\s+draft)[:\s]+(?:to\s+([a-zA-Z]+)\s+)?(?:about|regarding|subject)\s+([^,\.!\?:;\r\n]+)[:\s]+(.+))"},
    {RE_DIRECTIVE_10, R"((?i)^(?:\s*)*(?:as\s+an\s+email|format\s+as\s+email)[:\s]+(.+))"},
    {RE_DIRECTIVE_11,
     R"((?i)^(?:\s*)*(?:in\s+(?:three|3|four|4|five|5|six|6)?\s*bullets?|as\s+bullets?|as\s+a\s+bulleted\s+summary|bulleted\s+summary)[:\s]+(.+))"},
    {RE_DIRECTIVE_12,
     R"((?i)^(?:\s*)*(?:in\s+(?:a\s+)?professional\s+tone|professionally|in\s+(?:a\s+)?formal\s+tone|formally)[:\s]+(.+))"},
    {RE_DIRECTIVE_13, R"((?i)^(?:\s*)*(?:make\s+it\s+concise|concisely|be\s+concise|in\s+short)[:\s]+(.+))"},
};

// Every match with every group, as one comparable text.
std::string describe_matches(const kavel::Regex& re, std::string_view text) {
  std::string out;
  for (const auto& caps : kavel::regex_captures_all(re, text)) {
    for (const auto& group : caps.groups) {
      out += group ? "[" + std::to_string(group->start) + "," + std::to_string(group->end) + ")" : "-";
    }
    out += ";";
  }
  return out;
}

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng)];
}

bool chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Texts close to what the patterns look for: words joined by spoken or written separators with
// varied (sometimes no) spacing, then randomly damaged so that many almost match.
std::string address_like_text(std::mt19937& rng) {
  static const std::vector<std::string> words = {"a",    "b2",     "x",     "jo",           "dot",        "dash",
                                                 "Dot",  "\u212a", "co",    "at",           "in",         "dotx",
                                                 "xdot", "dotdot", "dashx", "hyphenhyphen", "underscorea"};
  static const std::vector<std::string> separators = {"dot", ".", "_", "-", "underscore", "dash", "hyphen", "DOT", ""};
  static const std::vector<std::string> spacing = {"", "", " ", "  ", "\n"};
  static const std::vector<std::string> tlds = {"com", "co", "co.uk", "io", "info", "xyz", "tech", "comx", "uk"};
  auto words_joined = [&](int count) {
    std::string out = pick(rng, words);
    for (int i = 1; i < count; ++i)
      out += pick(rng, spacing) + pick(rng, separators) + pick(rng, spacing) + pick(rng, words);
    return out;
  };
  std::uniform_int_distribution<int> count(1, 4);
  std::string text = chance(rng, 0.3) ? pick(rng, words) + " " : "";
  text += words_joined(count(rng));
  if (chance(rng, 0.7))
    text += pick(rng, spacing) + (chance(rng, 0.5) ? "at" : "@") + pick(rng, spacing) + words_joined(count(rng));
  text += pick(rng, spacing) + (chance(rng, 0.5) ? "." : "dot") + pick(rng, spacing) + pick(rng, tlds);
  if (chance(rng, 0.3)) text += pick(rng, spacing) + pick(rng, words);
  if (chance(rng, 0.3)) {
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;  // whole characters
    text.insert(at, pick(rng, separators));
  }
  return text;
}

std::string directive_like_text(std::mt19937& rng) {
  static const std::vector<std::string> leads = {"", " ", "\t \n ", "   ", "x "};
  static const std::vector<std::string> phrases = {
      "as an email",    "format as email", "email draft",      "in three bullets",
      "in 4bullets",    "as bullets",      "bulleted summary", "in a professional tone",
      "professionally", "formally",        "make it concise",  "in short",
      "concise"};
  static const std::vector<std::string> joins = {": ", " ", ":", "", " :\n"};
  static const std::vector<std::string> bodies = {"to bob about lunch: go", "subject the plan, then us", "hello there",
                                                  "about x\nnext",          "regarding q: a.",           ""};
  return pick(rng, leads) + pick(rng, phrases) + pick(rng, joins) + pick(rng, bodies);
}

TEST(CleanupPatterns, RewrittenPatternsMatchLikeTheirNestedForms) {
  std::mt19937 rng(20240611);
  for (const auto& rewritten : kRewritten) {
    SCOPED_TRACE(std::string(kavel::cleanup_pattern_name(rewritten.id)));
    const auto nested = kavel::regex_compile(rewritten.nested_form);
    ASSERT_TRUE(nested.has_value()) << nested.error();
    const kavel::Regex& current = cleanup_pattern(rewritten.id);
    const bool address = rewritten.id == RE_WEB_05 || rewritten.id == RE_WEB_06;
    int with_match = 0;
    for (int round = 0; round < 3000; ++round) {
      const std::string text = address ? address_like_text(rng) : directive_like_text(rng);
      const std::string found = describe_matches(current, text);
      ASSERT_EQ(found, describe_matches(*nested, text)) << "text: \"" << text << "\"";
      if (!found.empty()) ++with_match;
    }
    EXPECT_GT(with_match, 100);  // the generator must reach the interesting cases
  }
}

// Hostile inputs: each must finish and give the sensible result. A pattern that gave up would
// leave the text unchanged, which every expected value below rules out.
TEST(CleanupPatterns, HostileInputsFinishWithTheRightResult) {
  std::string dotted;
  while (dotted.size() < 2048) dotted += "a.";
  dotted.pop_back();
  std::string glued;
  for (int i = 0; i < 30; ++i) glued += "dot";
  std::string spaced_glued = "xdot";
  for (int i = 0; i < 30; ++i) spaced_glued += " dotxdot";
  const std::string spaces(3000, ' ');

  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_WEB_06), dotted + " dot com", "${1}.${2}"), dotted + ".com");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_WEB_05), "mail " + dotted + " at b dot com", "${1}@${2}.${3}"),
            "mail " + dotted + "@b.com");
  EXPECT_EQ(
      kavel::regex_replace_all(cleanup_pattern(RE_WEB_05), glued + " x, and jo at site dot com", "${1}@${2}.${3}"),
      glued + " x, and jo@site.com");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_WEB_05), glued + "-" + glued + " @ b dot io", "<$1>"),
            "<" + glued + "-" + glued + ">");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_WEB_06), glued + " x, see site dot com", "${1}.${2}"),
            glued + " x, see site.com");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_WEB_06), spaced_glued + " x, see site dot com", "${1}.${2}"),
            spaced_glued + " x, see site.com");
  EXPECT_EQ(
      kavel::regex_replace_all(cleanup_pattern(RE_WEB_05), spaced_glued + " x, jo at site dot com", "${1}@${2}.${3}"),
      spaced_glued + " x, jo@site.com");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_DIRECTIVE_13), spaces + "concise" + spaces + "x", "$1"),
            spaces + "concise" + spaces + "x");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_DIRECTIVE_10), spaces + "as an email: hi", "<$1>"), "<hi>");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_SPACING_01), "a" + spaces + ",b", "$1"), "a,b");
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_MULTI_SPACE), "a" + spaces + "b", " "), "a b");

  std::string fillers;
  for (int i = 0; i < 700; ++i) fillers += "um ";
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_FILLER_06), fillers + "ok", ""), std::string(700, ' ') + "ok");
  std::string words;
  for (int i = 0; i < 500; ++i) words += "word ";
  EXPECT_EQ(kavel::regex_replace_all(cleanup_pattern(RE_SELF_CORRECTION_01), words + "actually make that tea", ""),
            std::string(words.substr(0, words.size() - 10)) + "tea");
}

TEST(RuntimeCleanupPatterns, OneCompilePerDistinctTextWithTheSameResults) {
  const std::string pattern = "(?i)\\b" + kavel::regex_escape("c++ (beta) build") + "\\b";
  const auto first = kavel::runtime_cleanup_pattern(pattern);
  const auto again = kavel::runtime_cleanup_pattern(pattern);
  ASSERT_TRUE(first.has_value() && again.has_value());
  EXPECT_EQ(first->code, again->code);
  const auto fresh = kavel::regex_compile(pattern);
  ASSERT_TRUE(fresh.has_value());
  const std::string text = "use C++ (Beta) Build or c++ (beta) build";
  EXPECT_EQ(kavel::regex_replace_all_literal(*first, text, "$x"), kavel::regex_replace_all_literal(*fresh, text, "$x"));
  EXPECT_EQ(kavel::regex_replace_all_literal(*first, text, "$x"), "use $x or $x");

  const auto other = kavel::runtime_cleanup_pattern("(?i)\\bc\\b");
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->code, first->code);

  const auto broken = kavel::runtime_cleanup_pattern("(unclosed");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(kavel::runtime_cleanup_pattern("(unclosed").error(), broken.error());
}

TEST(RuntimeCleanupPatterns, ConcurrentRequestsShareOneCompiledPattern) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<std::shared_ptr<const kavel::RegexCode>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[t] = kavel::runtime_cleanup_pattern("(?i)\\bfire\\s+emoji\\b")->code;
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& code : seen) EXPECT_EQ(code, seen[0]);
}

}  // namespace
