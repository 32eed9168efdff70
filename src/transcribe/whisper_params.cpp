#include "transcribe/internal/whisper_params.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "cleanup/cleanup.h"
#include "core/strings.h"
#include "core/unicode.h"

namespace kavel {

namespace {

constexpr std::string_view kCodeEditorHint =
    " Code editor context: programming functions, variable identifiers, camelCase, snake_case, syntax tokens.";
constexpr std::string_view kChatHint = " Chat messaging context: concise natural conversational tone.";
constexpr std::string_view kDocumentHint = " Document and email context: formal polite sentences and business prose.";
constexpr std::string_view kQuietSpeechHint = " Whispered quiet speech, transcribed verbatim with standard punctuation.";
constexpr std::size_t kMaxTitleCodePoints = 80;
constexpr std::size_t kMaxGlossaryTerms = 15;
constexpr float kQuietPeak = 0.25f;

std::string_view app_hint(ForegroundAppKind kind) {
  switch (kind) {
    case ForegroundAppKind::CodeEditor: return kCodeEditorHint;
    case ForegroundAppKind::Chat: return kChatHint;
    case ForegroundAppKind::Document: return kDocumentHint;
    case ForegroundAppKind::None: break;
  }
  return {};
}

std::optional<std::string> prompt_title(const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  const std::string_view trimmed = trim(*title);
  if (trimmed.empty()) return std::nullopt;
  std::size_t end = 0;
  for (std::size_t count = 0; end < trimmed.size() && count < kMaxTitleCodePoints; ++count) {
    next_code_point(trimmed, end);
  }
  return std::string(trim(trimmed.substr(0, end)));
}

std::vector<std::string_view> glossary_terms(const std::optional<std::vector<std::string>>& targets) {
  std::vector<std::string_view> terms;
  if (!targets) return terms;
  for (const auto& target : *targets) {
    if (terms.size() == kMaxGlossaryTerms) break;
    const std::string_view term = trim(target);
    if (!term.empty()) terms.push_back(term);
  }
  return terms;
}

// whisper.cpp reads the prompt and the language as C strings; a NUL inside would cut them.
std::string without_nul(std::string text) {
  std::erase(text, '\0');
  return text;
}

bool is_non_speech_tag(std::string_view t) {
  static constexpr std::string_view exact[] = {"()", "( )", "[MUSIC]", "[NOISE]", "[APPLAUSE]", "[BLANK_AUDIO]"};
  static constexpr std::string_view lowered[] = {"[sighs]",   "(sighs)",   "[silence]",   "(silence)",
                                                 "[whispers]", "(whispers)", "[whispering]", "(whispering)"};
  if (std::ranges::find(exact, t) != std::end(exact)) return true;
  const std::string lower = to_lower(t);
  return std::ranges::find(lowered, std::string_view(lower)) != std::end(lowered);
}

}  // namespace

ForegroundAppKind classify_foreground_app(std::optional<std::string_view> exe_name) {
  if (!exe_name) return ForegroundAppKind::None;
  const std::string name = to_lower(*exe_name);
  if (is_dev_tool_executable(name)) return ForegroundAppKind::CodeEditor;
  if (contains_any(name, CHAT_APP_KEYWORDS)) return ForegroundAppKind::Chat;
  if (contains_any(name, DOCUMENT_APP_KEYWORDS)) return ForegroundAppKind::Document;
  return ForegroundAppKind::None;
}

std::string build_initial_prompt(const PromptInputs& in) {
  const auto title = prompt_title(in.window_title);
  const auto terms = glossary_terms(in.dictionary_targets);
  const std::string term_list = fmt::format("{}", fmt::join(terms, ", "));
  const std::string glossary = terms.empty() ? std::string() : fmt::format(" Glossary: {}.", term_list);
  const std::string_view quiet = in.peak < kQuietPeak ? kQuietSpeechHint : std::string_view();
  const std::string_view app = app_hint(classify_foreground_app(in.exe_name));
  const bool english = in.english_only || (in.language && equals_ignoring_ascii_case(trim(*in.language), "en"));

  std::string prompt;
  if (title) {
    prompt = fmt::format(
        "Context: {}.{}{}{} Dictated speech, transcribed verbatim with standard punctuation, technical identifiers "
        "preserved.",
        *title, app, glossary, quiet);
  } else if (!terms.empty()) {
    prompt = fmt::format(
        "Glossary: {}.{}{} Dictated speech, transcribed verbatim with standard punctuation, conversational and "
        "whisper words included.",
        term_list, app, quiet);
  } else if (english) {
    prompt = fmt::format("Dictated speech, transcribed verbatim with standard punctuation.{}{}", app, quiet);
  } else if (!app.empty() || !quiet.empty()) {
    prompt = std::string(trim(fmt::format("{}{}", app, quiet)));
  }
  return without_nul(std::move(prompt));
}

float sample_peak(std::span<const float> samples) {
  float peak = 0.0f;
  for (float x : samples) {
    if (!std::isnan(x)) peak = std::max(peak, std::fabs(x));
  }
  return peak;
}

DecodingChoice decoding_for_quality(std::string_view quality) {
  const std::string lower = to_lower(quality);
  if (lower == "accurate") return {DecodingStrategy::BeamSearch, 5, -1.0f, 1};
  if (lower == "fast") return {DecodingStrategy::Greedy, 0, -1.0f, 1};
  return {DecodingStrategy::BeamSearch, 3, -1.0f, 1};
}

bool is_english_only_model(const std::filesystem::path& model_path) {
  return to_lower(to_valid_utf8(model_path.filename().string())).find(".en") != std::string::npos;
}

LanguageChoice choose_language(bool english_only, std::optional<std::string_view> language, bool translation_mode) {
  if (english_only) return {"en", false};
  LanguageChoice choice{std::nullopt, translation_mode};
  if (!language) return choice;
  const std::string_view trimmed = trim(*language);
  if (trimmed.empty() || equals_ignoring_ascii_case(trimmed, "auto")) return choice;
  const std::string code = without_nul(std::string(trimmed));
  if (!code.empty()) choice.language = code;
  return choice;
}

int whisper_thread_count(std::optional<unsigned> physical_cores, unsigned logical_processors) {
  const unsigned cores = physical_cores.value_or(0) > 0 ? *physical_cores : logical_processors;
  return std::max(static_cast<int>(cores) - 1, 2);
}

std::string join_speech_segments(std::span<const std::optional<std::string>> segments) {
  std::string text;
  for (const auto& segment : segments) {
    if (!segment || !is_valid_utf8(*segment)) continue;
    const std::string_view t = trim(*segment);
    if (t.empty() || is_non_speech_tag(t)) continue;
    text += *segment;
  }
  return std::string(trim(text));
}

std::string whisper_full_error_text(int code) {
  switch (code) {
    case -1: return "Failed to calculate the spectrogram for some reason.";
    case 7: return "Failed to run the encoder.";
    case 8: return "Failed to run the decoder.";
    default: return fmt::format("Generic whisper error. Varies depending on the function. Error code: {}", code);
  }
}

}  // namespace kavel
