#pragma once
// The choices made for one local Whisper run, as plain functions of their inputs: decoding
// strategy by quality, the language rule, the thread count, the initial prompt that primes the
// recogniser, and the filter that joins the recognised segments.
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

inline constexpr std::array<std::string_view, 5> CHAT_APP_KEYWORDS = {"slack", "discord", "teams", "telegram",
                                                                      "whatsapp"};
inline constexpr std::array<std::string_view, 5> DOCUMENT_APP_KEYWORDS = {"outlook", "winword", "excel",
                                                                          "thunderbird", "notion"};

enum class ForegroundAppKind { None, CodeEditor, Chat, Document };

// The kind of the foreground application from its executable file name (any case): code
// editors and terminals are those of the developer-mode table (cleanup/dev_mode.h).
ForegroundAppKind classify_foreground_app(std::optional<std::string_view> exe_name);

struct PromptInputs {
  std::optional<std::string> window_title;   // the foreground window's title
  std::optional<std::string> exe_name;       // the foreground process's file name
  std::optional<std::vector<std::string>> dictionary_targets;  // none when settings are unreadable
  float peak = 1.0f;                         // loudest sample of the run
  bool english_only = false;
  std::optional<std::string> language;       // the language preference as passed to the run
};

// The initial prompt, or the empty text for none.
std::string build_initial_prompt(const PromptInputs& in);

// The largest absolute sample value; not-a-number samples are ignored.
float sample_peak(std::span<const float> samples);

enum class DecodingStrategy { Greedy, BeamSearch };

struct DecodingChoice {
  DecodingStrategy strategy = DecodingStrategy::BeamSearch;
  int beam_size = 3;     // beam search only
  float patience = -1.0f;
  int best_of = 1;       // greedy only
};

// "accurate" (any case): beam 5; "fast": greedy, best of 1; anything else: beam 3.
DecodingChoice decoding_for_quality(std::string_view quality);

// A model whose file name, lower-cased, contains ".en" recognises English only.
bool is_english_only_model(const std::filesystem::path& model_path);

struct LanguageChoice {
  std::optional<std::string> language;  // none: the engine detects the language
  bool translate = false;
};

LanguageChoice choose_language(bool english_only, std::optional<std::string_view> language, bool translation_mode);

// Cores less one for the rest of the application, at least 2. Physical cores when known,
// else logical processors.
int whisper_thread_count(std::optional<unsigned> physical_cores, unsigned logical_processors);

// Everything a run passes to whisper_full besides the audio.
struct WhisperRunPlan {
  DecodingChoice decoding;
  int n_threads = 2;
  LanguageChoice language;
  std::string initial_prompt;
};

// The recognised text: segment texts that are missing, not UTF-8, blank or only a non-speech
// tag are dropped; the others are joined as they are and the whole is trimmed.
std::string join_speech_segments(std::span<const std::optional<std::string>> segments);

// The text of a failed whisper_full return code.
std::string whisper_full_error_text(int code);

}  // namespace kavel
