// The spoken-phrase heuristics, and what is left when none applies, without a language model.
#include "transform/internal/heuristics.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/fake/control.h"
#include "transform/internal/model_layer.h"
#include "transform/transform.h"

namespace {

using namespace kavel;

struct Case {
  const char* instruction;
  const char* selection;
  std::optional<std::string> result;
};

TEST(TransformHeuristics, FirstMatchingRowWins) {
  const Case cases[] = {
      {"bullet list", "Buy milk. Call mom", "- Buy milk.\n- Call mom."},
      {"make a list of these", "* eggs\n- flour;\n• sugar.\n\n", "- eggs.\n- flour;\n- sugar."},
      {"Make it a numbered list", "Buy milk. Call mom", "1. Buy milk.\n2. Call mom."},
      {"number these", "2. Pay rent. Call mom", "1. Pay rent. Call mom."},  // starts with its number
      {"number these", "1) first\n2) second", "1. first.\n2. second."},
      {"numbered bullet points", "a\nb", "- a.\n- b."},                   // the bullet row comes first
      {"bullet list", "*-•\n--", std::nullopt},                             // no items, and no later row
      {"ALL CAPS please", "straße", "STRASSE"},
      {"lower case", "ÉCOLE Normale", "école normale"},
      {"title case", "hello WORLD\n  ünïcode", "Hello World Ünïcode"},
      {"camel case", "Hello, big World!", "helloBigWorld"},
      {"snake case", "Hello, big World!", "hello_big_world"},
      {"kebab-case it", "Hello, big World!", "hello-big-world"},
      {"blockquote, unquote", "one\r\ntwo", "> one\n> two"},
      {"quote this", "  one\n  two  ", "> one\n>   two"},
      {"unquote this", "one", std::nullopt},
      {"put it in a code block", "x = 1", "```\nx = 1\n```"},
      {"make it one line", " first \n\n second\n", "first second"},
      {"clean up the formatting", "hello   world.  this is it", "Hello world. This is it"},
      {"make it cleaner", "ok  then", "Ok then"},
      {"translate to French", "Bonjour", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_transform_heuristic(c.selection, c.instruction), c.result) << c.instruction << " / " << c.selection;
  }
}

class TransformWithoutModel : public ::testing::Test {
 protected:
  void SetUp() override { platform::fake::reset_all(); }  // no folder resolves: no model anywhere
  void TearDown() override { platform::fake::reset_all(); }
};

TEST_F(TransformWithoutModel, HeuristicOrNothingAndTheirLogLines) {
  LogCapture logs;
  EXPECT_EQ(transform_selection("Buy milk. Call mom", "Number these"), "1. Buy milk.\n2. Call mom.");
  EXPECT_EQ(transform_selection(" Bonjour ", "translate to French"), std::unexpected(TransformGap::NoModel));
  std::vector<std::string> messages;
  for (const auto& record : logs.records()) {
    if (record.target == "kavel_lib::transform") messages.push_back(record.message);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Processing Voice Selection Transform", "Applied deterministic heuristic transform",
                          "Processing Voice Selection Transform",
                          "No matching heuristic or local LLM available; leaving the selection unchanged"}));
  EXPECT_EQ(logs.records().front().field("sel_chars"), "18");
}

TEST_F(TransformWithoutModel, WhiteSpaceSelectionComesBackUntouchedAndUnlogged) {
  LogCapture logs;
  EXPECT_EQ(transform_selection(" \n\t ", "bullet list"), " \n\t ");
  EXPECT_TRUE(logs.records().empty());
  EXPECT_EQ(transform_selection_with_llm("  ", "x", "any.gguf"), "  ");
  EXPECT_EQ(transform_selection_with_llm("text", "x", "any.gguf").error(), "Qwen2.5 model not installed");
}

}  // namespace
