// Hallucinations, self-corrections, fillers, repeated words and questions.
#include <gtest/gtest.h>

#include <string>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::expect_rewrites;
using kavel::test::StageCase;

const StageCase kHallucinations[] = {
    {"Hello [sighs] there", "Hello there"},
    {"(Applause)", " "},
    {"[music] plays", "[music] plays"},
    {"Great talk. Thanks for watching!", "Great talk. "},
    {"Subtitles by the community.", ""},
    {"Translated by Ann! Bye", "Bye"},
    {"thank you for watching\nnext", "next"},
    {"Great talk, thanks for watching", "Great talk"},
    {"Please subscribe to my channel. Bye", "Bye"},
    {"plain text", "plain text"},
    // The same words inside a sentence of the speaker's own stay.
    {"Thank you for watching the kids last night.", "Thank you for watching the kids last night."},
    {"Please subscribe to our newsletter for updates.", "Please subscribe to our newsletter for updates."},
    {"This was translated by a friend of mine.", "This was translated by a friend of mine."},
    // A period inside a word does not end the credit; a comma shows the sentence goes on.
    {"Subtitles by the Amara.org community", ""},
    {"Great talk. Subtitles by the Amara.org community. Bye", "Great talk. Bye"},
    {"Translated by Google, this text reads oddly.", "Translated by Google, this text reads oddly."},
};

TEST(RemoveHallucinations, DropsSoundTagsAndCreditsOfTheirOwn) {
  expect_rewrites(kavel::remove_hallucinations, kHallucinations);
}

const StageCase kSelfCorrections[] = {
    {"Meet at five, actually make that six", "Meet six"},
    {"Send it to Tom no wait Jerry", "Send it to Jerry"},
    {"It costs ten, actually eleven", "It costs eleven"},
    {"Use red or rather blue", "Use blue"},
    {"Tuesday, I mean Wednesday", "Wednesday"},
    {"buy apples \u017Fcratch that, pears", "pears"},  // the long s folds to "s"
    {"buy apples scratch that, pears", "pears"} /* the leftmost word pair goes */,
    {"That is what I mean", "That is what I mean"},  // nothing follows the phrase
    {"Meet at five scratch that", "Meet at five scratch that"},
    // "I mean" without a comma before it is the speaker's meaning, not a correction.
    {"What I mean is that we need more time.", "What I mean is that we need more time."},
    {"That's not what I mean at all.", "That's not what I mean at all."},
    {"Call Monday I mean Tuesday", "Call Monday I mean Tuesday"},
};

TEST(ApplySelfCorrections, KeepsOnlyTheCorrectedWording) {
  expect_rewrites(kavel::apply_self_corrections, kSelfCorrections);
}

const StageCase kFillers[] = {
    {"So, you know, it works", "So, it works"},
    {"So, you \u212Anow, it works", "So, it works"},  // the Kelvin sign folds to "k"
    {"It works, you know.", "It works."},
    {"It works, you know", "It works"},
    {"I uh think so", "I   think so"},
    {"Like, totally", "totally"},
    {"I like, like, apples", "I like, apples"},
    {"um like I said", "  I said"},
    {"I like it and you know him", "I like it and you know him"},
    {"Umbrella and uhm", "Umbrella and  "},
    // "like" and "you know" doing a word's job, and hesitation sounds inside a word, stay.
    {"it is, like really good", "it is, like really good"},
    {"Facts, like numbers, matter.", "Facts, like numbers, matter."},
    {"As many of you know, we moved.", "As many of you know, we moved."},
    {"Uh-oh, uh-huh.", "Uh-oh, uh-huh."},
    {"It's hard, you know?", "It's hard, you know?"},  // dropping it would make a question
    {"Uh you know what? I'll do it.", "you know what? I'll do it."},
    // A hesitation opening a sentence goes with the punctuation after it; inside a sentence it
    // leaves its commas to the spacing stage.
    {"Um, so we went.", "so we went."},
    {"It was great. Um, really great.", "It was great. really great."},
    {"Uh... I see. Uh. Okay.", "I see. Okay."},
    {"He said \"Stop.\" Um, then left", "He said \"Stop.\" then left"},
    {"done\nUm, next", "done\nnext"},
    {"I think, um, that's it.", "I think,  , that's it."},
};

TEST(StripFillerWords, RemovesFillersOnlyWhereTheyAreFillers) { expect_rewrites(kavel::strip_filler_words, kFillers); }

const StageCase kRepeats[] = {
    {"the the cat", "the cat"},
    {"The the THE cat", "The cat"},
    {"go, go", "go, go"},
    {"4 4 items", "4 items"},
    {"  so\n so  ", "  so  "},
    {"don't don't", "don't"},
    {"we\u2019ve we\u2019ve gone", "we\u2019ve gone"},
    {"café café au lait", "café au lait"},
    {"", ""},
    {"...", "..."},
    // A word with an apostrophe is one word; some words repeat on purpose.
    {"telling you you've been", "telling you you've been"},
    {"I know that that works", "I know that that works"},
    {"I had had enough", "I had had enough"},
    {"what it is is fine", "what it is is fine"},
};

TEST(DedupeRepeatedWords, CollapsesWordsRepeatedAcrossWhiteSpaceOnly) {
  expect_rewrites(kavel::dedupe_repeated_words, kRepeats);
}

const StageCase kQuestions[] = {
    {"what time is it", "what time is it?"},
    {"please can you help,", "please can you help?"},
    {"  Where is it ;: ", "Where is it?"},
    {"It rained. where were you", "It rained. where were you?"},
    {"Can't stop", "Can't stop?"},
    {"Who", "Who?"},
    {"Whose turn", "Whose turn?"},
    {"  ", "  "},
    // A last sentence the recogniser ended is left as it is.
    {"what time is it.", "what time is it."},
    {"Is it ready!", "Is it ready!"},
    {"Is this right?", "Is this right?"},
    {"Don't forget to bring the charger.", "Don't forget to bring the charger."},
    {"When I was young, I lived there.", "When I was young, I lived there."},
    {"What a day!", "What a day!"},
    {"Where is it?\"", "Where is it?\""},
    {"What happened. I was out.", "What happened. I was out."},
    // The last sentence's own first word decides.
    {"Where were you? I waited", "Where were you? I waited"},
    {"I waited. Where were you", "I waited. Where were you?"},
    // A question word must be a whole word.
    {"Dogs bark", "Dogs bark"},
    {"However it went", "However it went"},
    {"please dogs bark", "please dogs bark"},
};

TEST(PunctuateQuestions, EndsUnmarkedQuestionsWithAQuestionMark) {
  expect_rewrites(kavel::punctuate_questions, kQuestions);
}

}  // namespace
