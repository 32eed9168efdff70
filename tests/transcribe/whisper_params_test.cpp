// The choices of one local Whisper run: prompt, decoding strategy, language rule, threads, and
// the filter that joins the recognised segments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "transcribe/internal/whisper_params.h"

// The cases name only the inputs that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace kavel;

constexpr const char* kTail = " Dictated speech, transcribed verbatim with standard punctuation, technical identifiers preserved.";
constexpr const char* kCode =
    " Code editor context: programming functions, variable identifiers, camelCase, snake_case, syntax tokens.";
constexpr const char* kChat = " Chat messaging context: concise natural conversational tone.";
constexpr const char* kDocument = " Document and email context: formal polite sentences and business prose.";
constexpr const char* kQuiet = " Whispered quiet speech, transcribed verbatim with standard punctuation.";

std::string s(const char* text) { return text; }

struct PromptCase {
  const char* name;
  PromptInputs in;
  std::string expected;
};

TEST(InitialPrompt, ChoosesTheFormByWhatIsKnown) {
  const std::vector<std::string> terms = {"Kubernetes", "  ", "PostgreSQL"};
  const PromptCase cases[] = {
      {"title with every hint",
       {.window_title = "  main.rs - Code  ", .exe_name = "Code.exe", .dictionary_targets = terms, .peak = 0.2f},
       "Context: main.rs - Code." + s(kCode) + " Glossary: Kubernetes, PostgreSQL." + kQuiet + kTail},
      {"title alone", {.window_title = "Inbox", .peak = 0.9f}, "Context: Inbox." + s(kTail)},
      {"glossary without title",
       {.exe_name = "ms-teams.exe", .dictionary_targets = terms, .peak = 0.9f},
       "Glossary: Kubernetes, PostgreSQL." + s(kChat) +
           " Dictated speech, transcribed verbatim with standard punctuation, conversational and whisper words included."},
      {"english-only model",
       {.exe_name = "WINWORD.EXE", .peak = 0.9f, .english_only = true},
       "Dictated speech, transcribed verbatim with standard punctuation." + s(kDocument)},
      {"language en in any case with spaces",
       {.peak = 0.1f, .language = " EN "},
       "Dictated speech, transcribed verbatim with standard punctuation." + s(kQuiet)},
      {"multilingual, hints only: joined and trimmed",
       {.exe_name = "slack.exe", .peak = 0.1f, .language = "de"},
       s(kChat).substr(1) + kQuiet},
      {"nothing to say", {.exe_name = "notepad.exe", .peak = 0.9f, .language = "auto"}, ""},
      {"loudest sample exactly 0.25 is not quiet", {.peak = 0.25f}, ""},
      {"blank title counts as none", {.window_title = "   ", .peak = 0.9f, .english_only = true},
       "Dictated speech, transcribed verbatim with standard punctuation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_initial_prompt(c.in), c.expected);
  }
}

TEST(InitialPrompt, TitleIsCutAt80CharactersAndGlossaryAt15Terms) {
  std::string title;
  for (int i = 0; i < 79; ++i) title += "é";
  title += " xyz";  // character 80 is the space, trimmed away after the cut
  std::vector<std::string> dictionary;
  for (int i = 0; i < 20; ++i) dictionary.push_back(i == 2 ? " " : "t" + std::to_string(i));
  const auto prompt = build_initial_prompt({.window_title = title, .dictionary_targets = dictionary, .peak = 1.0f});
  std::string cut;
  for (int i = 0; i < 79; ++i) cut += "é";
  EXPECT_EQ(prompt, "Context: " + cut + ". Glossary: t0, t1, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15." +
                        kTail);
}

TEST(InitialPrompt, NulCharactersAreRemoved) {
  const auto prompt = build_initial_prompt({.dictionary_targets = std::vector<std::string>{std::string("a\0b", 3)}});
  EXPECT_EQ(prompt.find('\0'), std::string::npos);
  EXPECT_NE(prompt.find("Glossary: ab."), std::string::npos);
}

TEST(ForegroundApp, KindFromExecutableName) {
  const std::pair<std::optional<std::string_view>, ForegroundAppKind> cases[] = {
      {"Code.exe", ForegroundAppKind::CodeEditor},   {"myvscode.exe", ForegroundAppKind::CodeEditor},
      {"ms-teams.exe", ForegroundAppKind::Chat},     {"WINWORD.EXE", ForegroundAppKind::Document},
      {"notepad.exe", ForegroundAppKind::None},      {std::nullopt, ForegroundAppKind::None},
      {"WindowsTerminal.exe", ForegroundAppKind::CodeEditor},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(classify_foreground_app(name), kind) << name.value_or("none");
}

TEST(SamplePeak, IgnoresNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> samples = {0.1f, nan, -0.3f, 0.2f};
  EXPECT_FLOAT_EQ(sample_peak(samples), 0.3f);
  EXPECT_FLOAT_EQ(sample_peak({}), 0.0f);
}

TEST(Decoding, StrategyFromQuality) {
  const std::tuple<const char*, DecodingStrategy, int> cases[] = {
      {"accurate", DecodingStrategy::BeamSearch, 5}, {"ACCURATE", DecodingStrategy::BeamSearch, 5},
      {"fast", DecodingStrategy::Greedy, 0},         {"balanced", DecodingStrategy::BeamSearch, 3},
      {"", DecodingStrategy::BeamSearch, 3},         {"turbo", DecodingStrategy::BeamSearch, 3},
  };
  for (const auto& [quality, strategy, beam] : cases) {
    const auto choice = decoding_for_quality(quality);
    EXPECT_EQ(choice.strategy, strategy) << quality;
    if (strategy == DecodingStrategy::BeamSearch) {
      EXPECT_EQ(choice.beam_size, beam) << quality;
      EXPECT_FLOAT_EQ(choice.patience, -1.0f);
    } else {
      EXPECT_EQ(choice.best_of, 1);
    }
  }
}

TEST(Language, EnglishOnlyModelsAndTheLanguageSetting) {
  struct Case {
    const char* model;
    std::optional<std::string_view> language;
    bool translation_mode;
    std::optional<std::string> expected_language;
    bool expected_translate;
  };
  const Case cases[] = {
      {"/m/ggml-small.en.bin", "de", true, "en", false},
      {"/m/GGML-BASE.EN-Q5_1.BIN", std::nullopt, false, "en", false},
      {"/m.en/ggml-small.bin", "AUTO", false, std::nullopt, false},  // only the file name counts
      {"/m/ggml-small.bin", " de ", false, "de", false},
      {"/m/ggml-small.bin", "  ", true, std::nullopt, true},
      {"/m/ggml-small.bin", std::nullopt, false, std::nullopt, false},
      {"/m/ggml-large-v3.bin", "fr", true, "fr", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const bool english_only = is_english_only_model(c.model);
    const auto choice = choose_language(english_only, c.language, c.translation_mode);
    EXPECT_EQ(choice.language, c.expected_language);
    EXPECT_EQ(choice.translate, c.expected_translate);
  }
}

TEST(Threads, CoresLessOneAtLeastTwo) {
  EXPECT_EQ(whisper_thread_count(1, 8), 2);
  EXPECT_EQ(whisper_thread_count(2, 8), 2);
  EXPECT_EQ(whisper_thread_count(3, 8), 2);
  EXPECT_EQ(whisper_thread_count(8, 16), 7);
  EXPECT_EQ(whisper_thread_count(std::nullopt, 6), 5);  // topology unknown: logical processors
  EXPECT_EQ(whisper_thread_count(0u, 4), 3);
}

TEST(SegmentFilter, DropsNonSpeechSegmentsAndJoinsTheRest) {
  const std::vector<std::optional<std::string>> segments = {
      " [BLANK_AUDIO]", " (Sighs)", " Hello there.", std::nullopt, std::string("\xff\xfe bad"),
      "   ", " ( )", " [music]", " and [NOISE] inside.", " [Whispering] "};
  EXPECT_EQ(join_speech_segments(segments), "Hello there. [music] and [NOISE] inside.");
  EXPECT_EQ(join_speech_segments({}), "");
}

TEST(WhisperErrors, TextByReturnCode) {
  EXPECT_EQ(whisper_full_error_text(-1), "Failed to calculate the spectrogram for some reason.");
  EXPECT_EQ(whisper_full_error_text(7), "Failed to run the encoder.");
  EXPECT_EQ(whisper_full_error_text(8), "Failed to run the decoder.");
  EXPECT_EQ(whisper_full_error_text(3), "Generic whisper error. Varies depending on the function. Error code: 3");
}

}  // namespace
