// Stages not built yet return the text unchanged; each line goes when its stage lands.
#include "cleanup/stages.h"

namespace kavel {

std::string evaluate_inline_math(std::string text) { return text; }
std::string format_numbers_and_units(std::string text) { return text; }
std::string format_dates_and_times(std::string text) { return text; }
std::string format_paths_and_networks(std::string text) { return text; }
std::string apply_tone_and_directives(std::string text) { return text; }
std::string format_markdown(std::string text) { return text; }
std::string apply_tech_jargon(std::string text) { return text; }
std::string apply_conversational_acronyms(std::string text) { return text; }
std::string format_urls_and_emails(std::string text) { return text; }

}  // namespace kavel
