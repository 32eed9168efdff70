// Stages not built yet return the text unchanged; each line goes when its stage lands.
#include "cleanup/stages.h"

namespace kavel {

std::string format_code_operators(std::string text) { return text; }
std::string apply_case_styles(std::string text) { return text; }
std::string apply_enclosure_phrases(std::string text) { return text; }
std::string convert_spoken_punctuation(std::string text) { return text; }
std::string format_spoken_lists(std::string text) { return text; }
std::string format_code_comments(std::string text) { return text; }
std::string apply_translation_directive(std::string text) { return text; }
std::string format_spoken_table(std::string text) { return text; }
std::string insert_spoken_emojis(std::string text) { return text; }

}  // namespace kavel
