#include <gtest/gtest.h>

#include <string>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::expect_rewrites;
using kavel::test::StageCase;

const StageCase kSentenceStarts[] = {
    {"hello world. this is it! really? yes", "Hello world. This is it! Really? Yes"},
    {"see e.g. the docs", "See e.g. the docs"},
    {"it was the total. next", "It was the total. next"},  // "total." ends like "al."
    {"pi is 3.14 exactly", "Pi is 3.14 exactly"},
    {"open config.json today", "Open config.json today"},
    {"ok.next", "Ok.next"},
    {"ok!next", "Ok!Next"},
    {"3 apples", "3 apples"},
    {"(yes", "(Yes"},
    {"\"quote\" said. 'yes'", "\"Quote\" said. 'Yes'"},
    {"done.) then", "Done.) then"},  // ")" after the period turns the flag off again
    {"one\ntwo", "One\nTwo"},
    {"über. ärger", "Über. Ärger"},
    {"ßtraße", "Straße"},  // the first character of the upper-case mapping
    {".start", ".Start"},
    {"", ""},
};

TEST(CapitalizeSentences, CapitalisesSentenceStarts) { expect_rewrites(kavel::capitalize_sentences, kSentenceStarts); }

const StageCase kNoNewSentence[] = {
    // An ellipsis leaves the flag as it was; a mark inside quotes or brackets ends no sentence.
    {"Never say die... and never look back.", "Never say die... and never look back."},
    {"wait... what", "Wait... what"},
    {"so\u2026 then. fine", "So\u2026 then. Fine"},
    {"... and so", "... And so"},
    {"\"Ready?\" she asked.", "\"Ready?\" she asked."},
    {"(really!) it works", "(Really!) it works"},
    {"Ready? she asked", "Ready? She asked"},
    // Abbreviations and initials.
    {"at 9 a.m. tomorrow and 5 p.m. today", "At 9 a.m. tomorrow and 5 p.m. today"},
    {"the U.S. and the U.K. agree", "The U.S. and the U.K. agree"},
    {"ask Dr. Lee, Mr. Li, Mrs. Roe or Ms. Poe on Main St. today", "Ask Dr. Lee, Mr. Li, Mrs. Roe or Ms. Poe on Main St. today"},
    {"Martha H. of Chicago", "Martha H. of Chicago"},
    {"see No. 5 there", "See No. 5 there"},
    {"the answer was no. we left", "The answer was no. We left"},
    {"he came first. then he left", "He came first. Then he left"},
    {"only I. then", "Only I. Then"},
};

TEST(CapitalizeSentences, KeepsLowerCaseWhereNoSentenceEnded) {
  expect_rewrites(kavel::capitalize_sentences, kNoNewSentence);
}

const StageCase kPronoun[] = {
    {"i think i'm right and i'd've known", "I think I'm right and I'd've known"},
    {"I'VE", "I've"},
    {"so i'M here, i'll go", "So I'm here, I'll go"},
    {"pi and ii stay", "Pi and ii stay"},
    // "i" opening an abbreviation is not the pronoun.
    {"that is, i.e. the rest", "That is, i.e. the rest"},
    {"only i. then", "Only I. Then"},
    {"am i.", "Am I."},
};

TEST(CapitalizeSentences, WritesThePronounIAndItsContractions) { expect_rewrites(kavel::capitalize_sentences, kPronoun); }

}  // namespace
