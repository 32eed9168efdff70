#include <algorithm>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/log.h"
#include "core/unicode.h"
#include "settings/internal/commands.h"
#include "settings/settings.h"
#include "settings/internal/settings_json.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = kSettingsLogTarget;

template <class Entry>
bool has_id(const std::vector<Entry>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.id == id; });
}

// An id of the list's family for an entry made at `millis`, not used by any entry yet.
template <class Entry>
std::string new_id(std::string_view prefix, std::uint64_t millis, const std::vector<Entry>& list) {
  const auto free = first_free_millisecond(prefix, millis, [&](const std::string& id) { return has_id(list, id); });
  return std::string(prefix) + std::to_string(free);
}

template <class Entry>
Entry* find_entry(std::vector<Entry>& list, const std::string& id) {
  auto found = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == id; });
  return found == list.end() ? nullptr : &*found;
}

template <class Entry>
void remove_entries(std::vector<Entry>& list, const std::string& id) {
  std::erase_if(list, [&](const Entry& e) { return e.id == id; });
}

std::string trimmed(std::string_view text) { return std::string(trim(text)); }

// What the user says is matched against transcripts, which are words: a trigger or phrase without
// a single letter or digit (an emoji, punctuation) could never be said, so it is refused. Blank
// text is stored as before; the cleanup engine skips it.
std::expected<void, std::string> check_speakable(std::string_view what, std::string_view text) {
  const std::string_view words = trim(text);
  if (words.empty()) return {};
  for (char32_t cp : code_points(words)) {
    if (is_alphanumeric(cp)) return {};
  }
  return std::unexpected(fmt::format("The {} '{}' cannot be spoken: it needs at least one letter or digit", what, words));
}

// One of the two lists of two-text entries, and the texts its commands use. The same add, update
// and delete serve both.
template <class E>
struct EntryList {
  using Entry = E;
  std::vector<Entry> AppSettings::*entries;
  std::string_view id_prefix;  // "dict-"
  std::string_view first_key;  // the first text: its argument and member
  std::string Entry::*first;
  std::string_view second_key;  // the second text
  std::string Entry::*second;
  bool trim_second;  // a snippet's expansion keeps its surrounding blanks and line breaks
  std::string_view spoken_name;  // "phrase": what the first text is called when it cannot be spoken
  std::string_view not_found;  // "Dictionary entry": "... with ID '<id>' not found"
  std::string_view added_message;
  std::string_view updated_message;
  std::string_view deleted_message;
  nlohmann::ordered_json (*reply)(const Entry& entry);
};

constexpr EntryList<DictionaryEntry> kDictionary{
    &AppSettings::custom_dictionary, "dict-", "from", &DictionaryEntry::from, "to", &DictionaryEntry::to, true,
    "phrase", "Dictionary entry", "Added custom dictionary entry", "Updated custom dictionary entry",
    "Deleted custom dictionary entry", dictionary_entry_json};

constexpr EntryList<SnippetEntry> kSnippets{
    &AppSettings::snippets, "snip-", "trigger", &SnippetEntry::trigger, "replacement", &SnippetEntry::replacement, false,
    "trigger", "Snippet entry", "Added snippet entry", "Updated snippet entry", "Deleted snippet entry", snippet_entry_json};

// Stores the two texts of an add or update into `entry`.
template <const auto& List, class Entry>
void set_texts(Entry& entry, const CommandArgs& args) {
  entry.*List.first = trimmed(args.string(List.first_key));
  const std::string& second = args.string(List.second_key);
  entry.*List.second = List.trim_second ? trimmed(second) : second;
}

template <const auto& List>
constexpr ArgSpec kAddEntryArgs[] = {{List.first_key, ArgKind::String}, {List.second_key, ArgKind::String}};

template <const auto& List>
CommandResult add_entry(SettingsState& state, const CommandArgs& args) {
  if (auto speakable = check_speakable(List.spoken_name, args.string(List.first_key)); !speakable) {
    return std::unexpected(speakable.error());
  }
  const auto millis = unix_millis_now();
  typename std::remove_cvref_t<decltype(List)>::Entry entry;
  set_texts<List>(entry, args);
  auto saved = change_and_save(state, [&](AppSettings& s) {
    auto& entries = s.*List.entries;
    entry.id = new_id(List.id_prefix, millis, entries);
    entries.push_back(entry);
    log_info(kTarget, List.added_message, {{"entry", debug_text(entry)}});
  });
  if (!saved) return saved;
  return List.reply(entry);
}

template <const auto& List>
constexpr ArgSpec kUpdateEntryArgs[] = {
    {"id", ArgKind::String}, {List.first_key, ArgKind::String}, {List.second_key, ArgKind::String}};

template <const auto& List>
CommandResult update_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  if (auto speakable = check_speakable(List.spoken_name, args.string(List.first_key)); !speakable) {
    return std::unexpected(speakable.error());
  }
  return change_and_save(state, [&](AppSettings& s) -> std::expected<void, std::string> {
    auto* entry = find_entry(s.*List.entries, id);
    if (entry == nullptr) return std::unexpected(fmt::format("{} with ID '{}' not found", List.not_found, id));
    set_texts<List>(*entry, args);
    log_info(kTarget, List.updated_message, {{"id", id}});
    return {};
  });
}

constexpr ArgSpec kDeleteEntryArgs[] = {{"id", ArgKind::String}};

template <const auto& List>
CommandResult delete_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  return change_and_save(state, [&](AppSettings& s) {
    remove_entries(s.*List.entries, id);
    log_info(kTarget, List.deleted_message, {{"id", id}});
  });
}

}  // namespace

std::span<const CommandSpec> settings_list_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"add_dictionary_entry", settings_state_registered, Exec::Sync, with_args<kAddEntryArgs<kDictionary>, add_entry<kDictionary>>},
      {"update_dictionary_entry", settings_state_registered, Exec::Sync, with_args<kUpdateEntryArgs<kDictionary>, update_entry<kDictionary>>},
      {"delete_dictionary_entry", settings_state_registered, Exec::Sync, with_args<kDeleteEntryArgs, delete_entry<kDictionary>>},
      {"add_snippet_entry", settings_state_registered, Exec::Sync, with_args<kAddEntryArgs<kSnippets>, add_entry<kSnippets>>},
      {"update_snippet_entry", settings_state_registered, Exec::Sync, with_args<kUpdateEntryArgs<kSnippets>, update_entry<kSnippets>>},
      {"delete_snippet_entry", settings_state_registered, Exec::Sync, with_args<kDeleteEntryArgs, delete_entry<kSnippets>>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
