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

constexpr ArgSpec kAddDictionaryEntryArgs[] = {{"from", ArgKind::String}, {"to", ArgKind::String}};

CommandResult add_dictionary_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& from = args.string("from");
  const std::string& to = args.string("to");
  if (auto speakable = check_speakable("phrase", from); !speakable) return std::unexpected(speakable.error());
  const auto millis = unix_millis_now();
  DictionaryEntry entry{"", trimmed(from), trimmed(to)};
  auto saved = change_and_save(state, [&](AppSettings& s) {
    entry.id = new_id("dict-", millis, s.custom_dictionary);
    s.custom_dictionary.push_back(entry);
    log_info(kTarget, "Added custom dictionary entry", {{"entry", debug_text(entry)}});
  });
  if (!saved) return saved;
  return dictionary_entry_json(entry);
}

constexpr ArgSpec kUpdateDictionaryEntryArgs[] = {{"id", ArgKind::String},
                                                  {"from", ArgKind::String},
                                                  {"to", ArgKind::String}};

CommandResult update_dictionary_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  const std::string& from = args.string("from");
  const std::string& to = args.string("to");
  if (auto speakable = check_speakable("phrase", from); !speakable) return std::unexpected(speakable.error());
  return change_and_save(state, [&](AppSettings& s) -> std::expected<void, std::string> {
    auto* entry = find_entry(s.custom_dictionary, id);
    if (entry == nullptr) return std::unexpected(fmt::format("Dictionary entry with ID '{}' not found", id));
    entry->from = trimmed(from);
    entry->to = trimmed(to);
    log_info(kTarget, "Updated custom dictionary entry", {{"id", id}});
    return {};
  });
}

constexpr ArgSpec kDeleteDictionaryEntryArgs[] = {{"id", ArgKind::String}};

CommandResult delete_dictionary_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  return change_and_save(state, [&](AppSettings& s) {
    remove_entries(s.custom_dictionary, id);
    log_info(kTarget, "Deleted custom dictionary entry", {{"id", id}});
  });
}

constexpr ArgSpec kAddSnippetEntryArgs[] = {{"trigger", ArgKind::String}, {"replacement", ArgKind::String}};

CommandResult add_snippet_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& trigger = args.string("trigger");
  const std::string& replacement = args.string("replacement");
  if (auto speakable = check_speakable("trigger", trigger); !speakable) return std::unexpected(speakable.error());
  const auto millis = unix_millis_now();
  // The expansion keeps its surrounding blanks and line breaks; they are part of the text.
  SnippetEntry entry{"", trimmed(trigger), replacement};
  auto saved = change_and_save(state, [&](AppSettings& s) {
    entry.id = new_id("snip-", millis, s.snippets);
    s.snippets.push_back(entry);
    log_info(kTarget, "Added snippet entry", {{"entry", debug_text(entry)}});
  });
  if (!saved) return saved;
  return snippet_entry_json(entry);
}

constexpr ArgSpec kUpdateSnippetEntryArgs[] = {{"id", ArgKind::String},
                                               {"trigger", ArgKind::String},
                                               {"replacement", ArgKind::String}};

CommandResult update_snippet_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  const std::string& trigger = args.string("trigger");
  const std::string& replacement = args.string("replacement");
  if (auto speakable = check_speakable("trigger", trigger); !speakable) return std::unexpected(speakable.error());
  return change_and_save(state, [&](AppSettings& s) -> std::expected<void, std::string> {
    auto* entry = find_entry(s.snippets, id);
    if (entry == nullptr) return std::unexpected(fmt::format("Snippet entry with ID '{}' not found", id));
    entry->trigger = trimmed(trigger);
    entry->replacement = replacement;
    log_info(kTarget, "Updated snippet entry", {{"id", id}});
    return {};
  });
}

constexpr ArgSpec kDeleteSnippetEntryArgs[] = {{"id", ArgKind::String}};

CommandResult delete_snippet_entry(SettingsState& state, const CommandArgs& args) {
  const std::string& id = args.string("id");
  return change_and_save(state, [&](AppSettings& s) {
    remove_entries(s.snippets, id);
    log_info(kTarget, "Deleted snippet entry", {{"id", id}});
  });
}

}  // namespace

std::span<const CommandSpec> settings_list_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"add_dictionary_entry", StateKind::Settings, Exec::Sync, nullptr, with_args<kAddDictionaryEntryArgs, add_dictionary_entry>},
      {"update_dictionary_entry", StateKind::Settings, Exec::Sync, nullptr, with_args<kUpdateDictionaryEntryArgs, update_dictionary_entry>},
      {"delete_dictionary_entry", StateKind::Settings, Exec::Sync, nullptr, with_args<kDeleteDictionaryEntryArgs, delete_dictionary_entry>},
      {"add_snippet_entry", StateKind::Settings, Exec::Sync, nullptr, with_args<kAddSnippetEntryArgs, add_snippet_entry>},
      {"update_snippet_entry", StateKind::Settings, Exec::Sync, nullptr, with_args<kUpdateSnippetEntryArgs, update_snippet_entry>},
      {"delete_snippet_entry", StateKind::Settings, Exec::Sync, nullptr, with_args<kDeleteSnippetEntryArgs, delete_snippet_entry>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
