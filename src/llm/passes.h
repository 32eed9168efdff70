#pragma once
// The two rewrite passes the worker may run on rule-cleaned text before delivering it: smart
// cleanup in a tone, and the instructions of the active cleanup profile. A returned text is what
// to deliver; it is the input unchanged when the model is not installed, cannot be loaded, the
// prompt is too long or the answer is empty. An error (a failed context or decode, or an answer
// the model did not finish) makes the worker deliver the rule-cleaned text instead.
#include <expected>
#include <string>
#include <string_view>

namespace kavel {

// `tone` is the effective tone name, `model_file_name` the preference llm_model_name.
std::expected<std::string, std::string> run_smart_cleanup(std::string_view text, std::string_view tone,
                                                          std::string_view model_file_name);

// `instructions` are the profile's prompt_instructions, not empty after trimming.
std::expected<std::string, std::string> run_profile_cleanup(std::string_view text, std::string_view instructions,
                                                            std::string_view model_file_name);

}  // namespace kavel
