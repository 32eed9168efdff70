#pragma once
// The rewrite stages of the cleanup pipeline, in pipeline order. Each takes the current text and
// returns the rewritten text; a stage that finds nothing to do returns its input unchanged.
// The snippet and dictionary stages, which also read the user's lists, are declared with them.
#include <string>

#include "cleanup/cleanup.h"

namespace kavel {

std::string remove_hallucinations(std::string text);
std::string apply_self_corrections(std::string text);
std::string format_code_operators(std::string text);
std::string apply_case_styles(std::string text);
std::string apply_enclosure_phrases(std::string text);
std::string convert_spoken_punctuation(std::string text);
std::string format_spoken_lists(std::string text);
std::string evaluate_inline_math(std::string text);
std::string format_numbers_and_units(std::string text);
std::string format_dates_and_times(std::string text);
std::string format_paths_and_networks(std::string text);
std::string apply_tone_and_directives(std::string text);
std::string format_code_comments(std::string text);
std::string apply_translation_directive(std::string text);
std::string format_markdown(std::string text);
std::string format_spoken_table(std::string text);
std::string strip_filler_words(std::string text);
std::string dedupe_repeated_words(std::string text);
// capitalize_sentences: cleanup/cleanup.h
std::string punctuate_questions(std::string text);
std::string insert_spoken_emojis(std::string text);
std::string apply_tech_jargon(std::string text);
std::string apply_conversational_acronyms(std::string text);
std::string format_urls_and_emails(std::string text);
// normalize_spacing: cleanup/cleanup.h

}  // namespace kavel
