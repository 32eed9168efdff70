#include <gtest/gtest.h>

#include <string>

#include "cleanup/stages.h"

namespace {

struct Case {
  const char* input;
  const char* expected;
};

TEST(CapitalizeSentences, CapitalisesSentenceStarts) {
  const Case cases[] = {
      {"hello world. this is it! really? yes", "Hello world. This is it! Really? Yes"},
      {"see e.g. the docs", "See e.g. the docs"},
      {"it was the total. next", "It was the total. next"},  // "total." ends like "al."
      {"pi is 3.14 exactly", "Pi is 3.14 exactly"},
      {"open config.json today", "Open config.json today"},
      {"wait... what", "Wait... What"},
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(kavel::capitalize_sentences(c.input), c.expected);
  }
}

TEST(CapitalizeSentences, WritesThePronounIAndItsContractions) {
  const Case cases[] = {
      {"i think i'm right and i'd've known", "I think I'm right and I'd've known"},
      {"I'VE", "I've"},
      {"so i'M here, i'll go", "So I'm here, I'll go"},
      {"pi and ii stay", "Pi and ii stay"},
      // "i" opening an abbreviation is not the pronoun.
      {"that is, i.e. the rest", "That is, i.e. the rest"},
      {"only i. then", "Only I. Then"},
      {"am i.", "Am I."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(kavel::capitalize_sentences(c.input), c.expected);
  }
}

}  // namespace
