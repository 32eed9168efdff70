#pragma once
// The rewrite passes' parameter sets and prompts, and the pure helpers of a generation.
#include <string>
#include <string_view>

#include "llm/llm.h"

namespace kavel {

// The rewrite passes' sets, with the product's thread count (generation_thread_count).
GenerationParams smart_cleanup_params();
GenerationParams profile_cleanup_params();

// One thread per logical processor, at least 1 and at most 8.
int generation_thread_count();

// How many tokens the answer to a prompt of `prompt_tokens` tokens may have.
int new_token_cap(const GenerationParams& params, int prompt_tokens);

// The rewrite passes' ChatML prompts; the values are trimmed of surrounding white space.
Prompt smart_cleanup_prompt(std::string_view tone_description, std::string_view text);
Prompt profile_cleanup_prompt(std::string_view instructions, std::string_view text);

// The description the smart-cleanup prompt gives for a tone name (compared case-sensitively;
// unknown names get the faithful-transcription description).
std::string_view tone_description(std::string_view tone);

// The answer as delivered: white space, then the double quotes wrapping the whole answer, then
// white space again trimmed away. Quotes are taken off only when the answer both begins and ends
// with one, so a quotation closing the text keeps its closing mark.
std::string trim_answer(std::string_view answer);

}  // namespace kavel
