#pragma once
// The language-model passes that delivery may run over cleaned text: a cleanup profile's own
// instructions, or the smart-cleanup pass in a tone. Each returns the rewritten text, or an error
// text after which the caller keeps the rule-cleaned text.
#include <expected>
#include <string>
#include <string_view>

namespace kavel {

std::expected<std::string, std::string> run_profile_cleanup(std::string_view text, std::string_view instructions,
                                                            std::string_view model_file);
std::expected<std::string, std::string> run_smart_cleanup(std::string_view text, std::string_view tone,
                                                          std::string_view model_file);

}  // namespace kavel
