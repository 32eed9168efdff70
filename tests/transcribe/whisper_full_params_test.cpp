// The parameters handed to whisper_full: every one the run relies on is set explicitly, since
// whisper.cpp's own defaults differ (its language is "en", it prints progress ...).
#include <gtest/gtest.h>

#include <cstring>

#include "transcribe/internal/whisper_full_params.h"

namespace {

using namespace kavel;

TEST(WhisperFullParams, BeamSearchWithDetectedLanguageAndTranslation) {
  WhisperRunPlan plan;
  plan.decoding = decoding_for_quality("balanced");
  plan.n_threads = 7;
  plan.language = {std::nullopt, true};
  plan.initial_prompt = "Context: Inbox.";
  const whisper_full_params p = whisper_full_params_for(plan);
  EXPECT_EQ(p.strategy, WHISPER_SAMPLING_BEAM_SEARCH);
  EXPECT_EQ(p.beam_search.beam_size, 3);
  EXPECT_FLOAT_EQ(p.beam_search.patience, -1.0f);
  EXPECT_EQ(p.n_threads, 7);
  EXPECT_EQ(p.language, nullptr);  // null: the engine detects the language and transcribes
  EXPECT_FALSE(p.detect_language);
  EXPECT_TRUE(p.translate);
  EXPECT_STREQ(p.initial_prompt, "Context: Inbox.");
  EXPECT_FALSE(p.print_special || p.print_progress || p.print_realtime || p.print_timestamps);
  EXPECT_TRUE(p.suppress_blank);
  EXPECT_TRUE(p.suppress_nst);
  EXPECT_FLOAT_EQ(p.no_speech_thold, 0.85f);
}

TEST(WhisperFullParams, GreedyEnglishWithoutPrompt) {
  WhisperRunPlan plan;
  plan.decoding = decoding_for_quality("fast");
  plan.language = choose_language(true, "de", true);
  const whisper_full_params p = whisper_full_params_for(plan);
  EXPECT_EQ(p.strategy, WHISPER_SAMPLING_GREEDY);
  EXPECT_EQ(p.greedy.best_of, 1);
  EXPECT_STREQ(p.language, "en");
  EXPECT_FALSE(p.translate);
  EXPECT_EQ(p.initial_prompt, nullptr);
}

}  // namespace
