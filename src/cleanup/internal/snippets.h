#pragma once
// The user's own rewrites: snippets (a spoken trigger expands to a stored text with placeholders
// such as {date} or {clipboard}) and the custom dictionary (a spoken phrase becomes the user's
// wording). User texts are inserted exactly as stored: a "$" in them is never a group reference.
#include <span>
#include <string>
#include <string_view>

#include "cleanup/cleanup.h"

namespace kavel {

// What these stages read of the settings' SnippetEntry and DictionaryEntry records (views into
// them; the ids play no part here).
struct SnippetRule {
  std::string_view trigger;
  std::string_view replacement;  // may hold placeholders such as {date} or {user}
  // The bare trigger counts only as the whole dictation (the built-in snippets: "my email" is
  // also everyday speech); the command form ("insert my email") works anywhere.
  bool bare_only_as_whole_text = false;
};

struct DictionaryRule {
  std::string_view from;  // the phrase as spoken
  std::string_view to;    // the user's wording
};

// Each entry in list order: "insert <trigger> [snippet]"-style commands, then the bare trigger,
// are replaced by the entry's replacement with its placeholders filled in.
std::string expand_snippets(std::string text, std::span<const SnippetRule> snippets);

// Each entry in list order replaces its `from` phrase (whole words, any letter case) by `to`.
std::string apply_custom_dictionary(std::string text, std::span<const DictionaryRule> dictionary);

// Fills in {date} {time12} {time} {datetime} {weekday} {year} {month_num} {month} {day} {uuid}
// {clipboard} {clip} {user} {os} {author} (any letter case) from the local clock, the clipboard,
// the environment and random_uuid_v4; any other text in braces stays.
std::string expand_snippet_placeholders(std::string_view replacement);

}  // namespace kavel
