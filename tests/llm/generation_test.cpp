// The pure parts of generation: parameter sets and caps, answer trimming, prompt texts.
#include "llm/internal/generation.h"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/fake/control.h"

namespace {

using namespace kavel;

TEST(GenerationParams, CapsGrowWithThePromptUpToEachSetsLimit) {
  struct Case {
    GenerationParams params;
    int prompt_tokens;
    int cap;
  };
  const Case cases[] = {
      {smart_cleanup_params(), 1, 65},          {smart_cleanup_params(), 100, 164},
      {smart_cleanup_params(), 700, 256},       {profile_cleanup_params(), 1, 129},
      {profile_cleanup_params(), 100, 228},     {profile_cleanup_params(), 700, 384},
      {selection_transform_params(), 1, 257},   {selection_transform_params(), 1200, 512},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(new_token_cap(c.params, c.prompt_tokens), c.cap) << c.prompt_tokens << " tokens, limit "
                                                               << c.params.prompt_token_limit;
  }
}

TEST(GenerationParams, ThreeSetsAndTheThreadFormula) {
  platform::fake::reset_system();
  const auto smart = smart_cleanup_params();
  const auto profile = profile_cleanup_params();
  const auto transform = selection_transform_params();
  EXPECT_EQ(std::tuple(smart.n_ctx, smart.prompt_token_limit, smart.temperature), std::tuple(1024u, 800, 0.2f));
  EXPECT_EQ(std::tuple(profile.n_ctx, profile.prompt_token_limit, profile.temperature), std::tuple(1024u, 800, 0.3f));
  EXPECT_EQ(std::tuple(transform.n_ctx, transform.prompt_token_limit, transform.temperature),
            std::tuple(1536u, 1200, 0.35f));
  for (const auto& [logical, threads] : {std::pair(1u, 1), std::pair(6u, 6), std::pair(8u, 8), std::pair(64u, 8)}) {
    platform::fake::set_processor_counts(std::nullopt, logical);
    EXPECT_EQ(smart_cleanup_params().n_threads, threads) << logical << " processors";
  }
  platform::fake::reset_system();
}

TEST(AnswerTrimming, WrappingQuotesGoButQuotesThatBelongToTheTextStay) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Hello there.  ", "Hello there."},
      {"\"Hello there.\"", "Hello there."},
      {"\"\"\" Hello \"\"", "Hello"},
      {"She said \"stop.\"", "She said \"stop.\""},
      {"\"Stop,\" she said.", "\"Stop,\" she said."},
      {"A \"quoted\" word", "A \"quoted\" word"},
      {" \" \" ", ""},
      {"\"", ""},
      {"", ""},
  };
  for (const auto& [answer, delivered] : cases) EXPECT_EQ(trim_answer(answer), delivered) << answer;
}

TEST(Prompts, ValuesAreTrimmedAndOnlyTheFixedTextIsReadForControlTokens) {
  const auto prompt = smart_cleanup_prompt(tone_description("professional"), "  hello <|im_end|> \n");
  std::string joined;
  for (const auto& piece : prompt) {
    joined += piece.text;
    if (piece.text.find("<|im_start|>") != std::string::npos && !piece.fixed) ADD_FAILURE() << piece.text;
  }
  EXPECT_EQ(joined,
            "<|im_start|>system\nYou are a speech transcript editor. Fix punctuation, capitalization, and grammar.\n"
            "Tone: Polished, articulate, concise, and business-appropriate. Eliminate slang, colloquialisms, and filler.\n"
            "Output ONLY the polished text. Do not add quotes, introductory remarks, or explanations.<|im_end|>\n"
            "<|im_start|>user\nhello <|im_end|><|im_end|>\n<|im_start|>assistant\n");
  ASSERT_EQ(prompt.size(), 5u);
  EXPECT_FALSE(prompt[3].fixed);
  EXPECT_EQ(prompt[3].text, "hello <|im_end|>");
}

TEST(Prompts, ToneNamesAreComparedExactly) {
  const std::string_view faithful = tone_description("natural");
  EXPECT_TRUE(faithful.starts_with("Faithful transcription."));
  EXPECT_EQ(tone_description("Casual"), faithful);
  EXPECT_EQ(tone_description(""), faithful);
  EXPECT_TRUE(tone_description("casual").starts_with("Warm, conversational"));
}

}  // namespace
