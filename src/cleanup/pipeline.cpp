#include <algorithm>
#include <array>
#include <vector>

#include "cleanup/cleanup.h"
#include "cleanup/internal/dev_mode.h"
#include "cleanup/internal/pipeline_tail.h"
#include "cleanup/internal/prose_util.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/snippets.h"
#include "cleanup/internal/voice_commands.h"
#include "core/unicode.h"

namespace kavel {
namespace {

constexpr std::array<std::string_view, 3> kUndoPhrases = {"undo that", "scratch that", "delete that"};

bool is_undo_phrase(std::string_view trimmed) {
  const std::string_view bare = trim_trailing_punctuation(trimmed);
  for (std::string_view phrase : kUndoPhrases) {
    if (equals_ignoring_ascii_case(bare, phrase)) return true;
  }
  return false;
}

// A snippet the program ships, as shipped (same id and trigger).
bool is_built_in_snippet(const SnippetEntry& entry) {
  static const std::vector<SnippetEntry> built_in = default_snippets();
  return std::ranges::any_of(built_in, [&](const SnippetEntry& shipped) {
    return shipped.id == entry.id && shipped.trigger == entry.trigger;
  });
}

std::string expand_user_snippets(std::string text, const std::vector<SnippetEntry>& entries) {
  std::vector<SnippetRule> rules;
  rules.reserve(entries.size());
  for (const SnippetEntry& entry : entries)
    rules.push_back({entry.trigger, entry.replacement, is_built_in_snippet(entry)});
  return expand_snippets(std::move(text), rules);
}

std::string apply_user_dictionary(std::string text, const std::vector<DictionaryEntry>& entries) {
  std::vector<DictionaryRule> rules;
  rules.reserve(entries.size());
  for (const DictionaryEntry& entry : entries) rules.push_back({entry.from, entry.to});
  return apply_custom_dictionary(std::move(text), rules);
}

// The stages up to spoken punctuation: they see the raw words.
std::string rewrite_spoken_words(std::string text, const AppSettings& s, bool dev_mode) {
  text = remove_hallucinations(std::move(text));
  if (s.self_correction_enabled) text = apply_self_corrections(std::move(text));
  if (dev_mode) text = format_code_operators(std::move(text));
  if (!s.snippets.empty()) text = expand_user_snippets(std::move(text), s.snippets);
  if (!s.custom_dictionary.empty()) text = apply_user_dictionary(std::move(text), s.custom_dictionary);
  if (!dev_mode && s.smart_casing_formatting) text = apply_case_styles(std::move(text));
  if (s.smart_enclosures_enabled) text = apply_enclosure_phrases(std::move(text));
  if (s.spoken_commands) text = convert_spoken_punctuation(std::move(text));
  return text;
}

// Lists, numbers, dates, paths, directives, code phrases, translation, Markdown and tables.
std::string format_structures(std::string text, const AppSettings& s) {
  if (s.auto_list_formatting) text = format_spoken_lists(std::move(text));
  if (s.inline_math_enabled) text = evaluate_inline_math(std::move(text));
  if (s.numbers_and_units_formatting) text = format_numbers_and_units(std::move(text));
  if (s.smart_datetime_formatting) text = format_dates_and_times(std::move(text));
  if (s.smart_paths_and_callouts) text = format_paths_and_networks(std::move(text));
  if (s.smart_tone_and_directives) text = apply_tone_and_directives(std::move(text));
  if (s.smart_coding_snippets) text = format_code_comments(std::move(text));
  if (s.smart_multilingual_mode) text = apply_translation_directive(std::move(text));
  if (s.markdown_formatting_enabled) text = format_markdown(std::move(text));
  if (s.smart_table_formatting) text = format_spoken_table(std::move(text));
  return text;
}

// Fillers, repeats, capitals, questions, emojis, jargon and addresses, then the closing steps.
std::string finish_prose(std::string text, const AppSettings& s, bool dev_mode) {
  if (s.remove_filler_words) text = strip_filler_words(std::move(text));
  if (s.collapse_repeated_words) text = dedupe_repeated_words(std::move(text));
  if (!dev_mode && s.auto_capitalize) text = capitalize_sentences(std::move(text));
  if (!dev_mode && s.smart_question_detection) text = punctuate_questions(std::move(text));
  if (s.spoken_emojis_enabled) text = insert_spoken_emojis(std::move(text));
  if (s.tech_jargon_formatting) text = apply_tech_jargon(std::move(text));
  if (s.conversational_acronyms_enabled) text = apply_conversational_acronyms(std::move(text));
  if (s.smart_url_email_formatting) text = format_urls_and_emails(std::move(text));
  text = normalize_spacing(std::move(text));
  if (s.markdown_formatting_enabled) text = close_markdown_pairs(std::move(text));
  if (dev_mode) text = join_dev_mode_tokens(std::move(text));
  return apply_punctuation_density(std::move(text), s.punctuation_density);
}

}  // namespace

CleanupOutcome text_outcome(std::string text) {
  CleanupOutcome outcome;
  outcome.kind = CleanupOutcomeKind::Text;
  outcome.text = std::move(text);
  return outcome;
}

CleanupOutcome command_outcome(VoiceCommand command) {
  CleanupOutcome outcome;
  outcome.kind = CleanupOutcomeKind::Command;
  outcome.command = std::move(command);
  return outcome;
}

CleanupOutcome delete_that_outcome() {
  CleanupOutcome outcome;
  outcome.kind = CleanupOutcomeKind::DeleteThat;
  return outcome;
}

CleanupOutcome cleanup_transcript(std::string_view text, const AppSettings& settings, bool dev_mode) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return text_outcome("");
  if (settings.spoken_commands && is_undo_phrase(trimmed)) return delete_that_outcome();
  if (settings.voice_commands_enabled) {
    if (auto command = parse_voice_command(trimmed)) {
      if (command->kind == VoiceCommandKind::Undo) return delete_that_outcome();
      return command_outcome(std::move(*command));
    }
  }
  std::string working(trimmed);
  working = rewrite_spoken_words(std::move(working), settings, dev_mode);
  working = format_structures(std::move(working), settings);
  return text_outcome(finish_prose(std::move(working), settings, dev_mode));
}

bool detect_dev_mode(const AppSettings& settings,
                     const std::function<std::optional<std::string>()>& foreground_exe_name) {
  return detect_dev_mode(settings.dev_mode_enabled, settings.dev_mode_auto_detect, foreground_exe_name);
}

}  // namespace kavel
