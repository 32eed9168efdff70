#include "llm/internal/generation.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/log.h"
#include "core/unicode.h"
#include "llm/internal/llama_binding.h"
#include "platform/system.h"

namespace kavel {

namespace {

constexpr std::string_view kAssistantTurn = "<|im_end|>\n<|im_start|>assistant\n";

GenerationParams with_product_threads(GenerationParams params) {
  params.n_threads = generation_thread_count();
  return params;
}

Prompt chat_prompt(std::string_view system_head, std::string_view value, std::string_view system_tail,
                   std::string_view user_text) {
  return {{std::string(system_head), true},
          {std::string(trim(value)), false},
          {std::string(system_tail), true},
          {std::string(trim(user_text)), false},
          {std::string(kAssistantTurn), true}};
}

std::string_view trim_quotes(std::string_view text) {
  const auto first = text.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of('"') - first + 1);
}

}  // namespace

GenerationParams smart_cleanup_params() { return with_product_threads({1024, 800, 0.2f, 192, 64, 1}); }
GenerationParams profile_cleanup_params() { return with_product_threads({1024, 800, 0.3f, 256, 128, 1}); }
GenerationParams selection_transform_params() { return with_product_threads({1536, 1200, 0.35f, 256, 256, 1}); }

int generation_thread_count() {
  return static_cast<int>(std::clamp(platform::logical_processor_count(), 1u, 8u));
}

int new_token_cap(const GenerationParams& params, int prompt_tokens) {
  return std::min(prompt_tokens, params.cap_prompt_share) + params.cap_extra;
}

std::string_view tone_description(std::string_view tone) {
  if (tone == "professional") {
    return "Polished, articulate, concise, and business-appropriate. Eliminate slang, colloquialisms, and filler.";
  }
  if (tone == "casual") {
    return "Warm, conversational, and natural. Keep personal phrasing intact while fixing obvious typos and "
           "capitalization.";
  }
  return "Faithful transcription. Correct capitalization, punctuation, and minor grammar errors without changing "
         "vocabulary or meaning.";
}

Prompt smart_cleanup_prompt(std::string_view description, std::string_view text) {
  // The description is one of our own texts, but it is a value of the template all the same.
  return chat_prompt(
      "<|im_start|>system\nYou are a speech transcript editor. Fix punctuation, capitalization, and grammar.\nTone: ",
      description,
      "\nOutput ONLY the polished text. Do not add quotes, introductory remarks, or explanations.<|im_end|>\n"
      "<|im_start|>user\n",
      text);
}

Prompt profile_cleanup_prompt(std::string_view instructions, std::string_view text) {
  return chat_prompt(
      "<|im_start|>system\nYou are an expert voice-to-text formatter. Transform the transcribed text strictly "
      "following these instructions:\n",
      instructions,
      "\nOutput ONLY the transformed text. Do not add quotes, introductory remarks, conversational greetings, or "
      "explanations.<|im_end|>\n<|im_start|>user\n",
      text);
}

Prompt selection_transform_prompt(std::string_view instruction, std::string_view selection) {
  return chat_prompt(
      "<|im_start|>system\nYou are an expert text editor. Follow the user's spoken instruction to rewrite or "
      "transform the selected text.\nSpoken Instruction: ",
      instruction,
      "\nOutput ONLY the transformed replacement text. Do NOT include quotes, introductory remarks, conversational "
      "explanations, or extra commentary.<|im_end|>\n<|im_start|>user\n",
      selection);
}

std::string trim_answer(std::string_view answer) {
  const std::string_view trimmed = trim(answer);
  if (trimmed.empty() || trimmed.front() != '"' || trimmed.back() != '"') return std::string(trimmed);
  return std::string(trim(trim_quotes(trimmed)));
}

std::expected<Completion, std::string> generate_completion(const LlmModel& model, const Prompt& prompt,
                                                           const GenerationParams& params) {
  auto raw = llama_binding_generate(model.model, prompt, params);
  if (!raw) return std::unexpected(std::move(raw.error()));
  Completion completion;
  completion.prompt_tokens = raw->prompt_tokens;
  completion.generated_tokens = raw->generated_tokens;
  switch (raw->stop) {
    case GenerationStop::TooLong:
      completion.kind = CompletionKind::TooLong;
      return completion;
    case GenerationStop::CapReached:
      return std::unexpected(fmt::format("Language model answer cut off: the limit of {} new tokens was reached",
                                         raw->generated_tokens));
    case GenerationStop::DecodeFailed:
      log_warn(kLlmLogTarget, fmt::format("Decode loop error: {}; stopping generation early", raw->decode_error));
      return std::unexpected(fmt::format("Language model answer cut off: decoding failed after {} new tokens ({})",
                                         raw->generated_tokens, raw->decode_error));
    case GenerationStop::EndOfGeneration:
      break;
  }
  // Pieces may split one character between two tokens, so the bytes are decoded only once whole.
  completion.text = trim_answer(to_valid_utf8(raw->bytes));
  return completion;
}

}  // namespace kavel
