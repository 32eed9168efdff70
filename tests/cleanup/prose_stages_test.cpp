// Hallucinations, self-corrections, fillers, repeated words and questions.
#include <gtest/gtest.h>

#include <string>

#include "cleanup/stages.h"

namespace {

struct Case {
  const char* input;
  const char* expected;
};

using Stage = std::string (*)(std::string);

void expect_stage(Stage stage, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(stage(c.input), c.expected);
  }
}

TEST(RemoveHallucinations, DropsSoundTagsAndSubtitleCredits) {
  expect_stage(kavel::remove_hallucinations, {
      {"Hello [sighs] there", "Hello there"},
      {"(Applause)", " "},
      {"[music] plays", "[music] plays"},
      {"Great talk. Thanks for watching!", "Great talk. "},
      {"Subtitles by the community.", ""},
      {"Translated by Ann! Bye", "Bye"},
      {"thank you for watching\nnext", "next"},
      {"plain text", "plain text"},
  });
}

TEST(ApplySelfCorrections, KeepsOnlyTheCorrectedWording) {
  expect_stage(kavel::apply_self_corrections, {
      {"Meet at five, actually make that six", "Meet six"},
      {"Send it to Tom no wait Jerry", "Send it to Jerry"},
      {"It costs ten, actually eleven", "It costs eleven"},
      {"Use red or rather blue", "Use blue"},
      {"Call Monday I mean Tuesday", "Call Tuesday"},
      {"buy apples \u017Fcratch that, pears", "pears"},  // the long s folds to "s"
      {"buy apples scratch that, pears", "pears"}  /* the leftmost word pair goes */,
      {"That is what I mean", "That is what I mean"},  // nothing follows the phrase
      {"Meet at five scratch that", "Meet at five scratch that"},
  });
}

TEST(StripFillerWords, RemovesFillersOnlyWhereTheyAreFillers) {
  expect_stage(kavel::strip_filler_words, {
      {"So, you know, it works", "So, it works"},
      {"So, you \u212Anow, it works", "So, it works"},  // the Kelvin sign folds to "k"
      {"I uh think so", "I   think so"},
      {"Like, totally", "totally"},
      {"I like, like, apples", "I like, apples"},
      {"um like I said", "  I said"},
      {"I like it and you know him", "I like it and you know him"},
      {"Umbrella and uhm", "Umbrella and  "},
      {"it is, like really good", "it is  really good"},
  });
}

TEST(DedupeRepeatedWords, CollapsesWordsRepeatedAcrossWhiteSpaceOnly) {
  expect_stage(kavel::dedupe_repeated_words, {
      {"the the cat", "the cat"},
      {"The the THE cat", "The cat"},
      {"go, go", "go, go"},
      {"4 4 items", "4 items"},
      {"  so\n so  ", "  so  "},
      {"don't don't", "don't don't"},  // the apostrophe splits the words: "t don" is no repeat
      {"café café au lait", "café au lait"},
      {"", ""},
      {"...", "..."},
  });
}

TEST(PunctuateQuestions, EndsQuestionsWithAQuestionMark) {
  expect_stage(kavel::punctuate_questions, {
      {"what time is it.", "what time is it?"},
      {"please can you help,", "please can you help?"},
      {"  Where is it ;: ", "Where is it?"},
      {"Is it ready!", "Is it ready!?"},
      {"What happened. I was out.", "What happened. I was out?"},
      {"Can't stop", "Can't stop?"},
      {"Who", "Who?"},
      {"Is this right?", "Is this right?"},
      {"It is fine.", "It is fine."},
      {"  ", "  "},
  });
}

TEST(PunctuateQuestions, NeedsAWholeQuestionWordNotAPrefix) {
  expect_stage(kavel::punctuate_questions, {
      {"Dogs bark.", "Dogs bark."},
      {"However it went.", "However it went."},
      {"Island life", "Island life"},
      {"Whatever.", "Whatever."},
      {"please dogs bark", "please dogs bark"},
      {"Whose turn", "Whose turn?"},
  });
}

}  // namespace
