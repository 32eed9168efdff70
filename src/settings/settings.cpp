#include "settings/settings.h"

#include <fmt/format.h>

namespace kavel {

std::string_view json_name(DictationMode mode) { return kDictationModeNames[static_cast<std::size_t>(mode)]; }

std::string_view json_name(InjectionMethod method) {
  return kInjectionMethodNames[static_cast<std::size_t>(method)];
}

std::string_view debug_name(DictationMode mode) {
  switch (mode) {
    case DictationMode::HoldToTalk:
      return "HoldToTalk";
    case DictationMode::Toggle:
      return "Toggle";
  }
  return "HoldToTalk";
}

std::string_view debug_name(InjectionMethod method) {
  switch (method) {
    case InjectionMethod::Clipboard:
      return "Clipboard";
    case InjectionMethod::TypeKeys:
      return "TypeKeys";
  }
  return "Clipboard";
}

std::vector<DictionaryEntry> default_dictionary() { return {{"default-dict-1", "kavel ai", "Kavel"}}; }

std::vector<SnippetEntry> default_snippets() {
  return {
      {"default-snip-1", "my email", "name@example.com"},
      {"default-snip-2", "pr template",
       "## Summary\n- \n\n## Test Plan\n- [ ] Automated tests pass\n- [ ] Manual verification completed\n\n"
       "## Checklist\n- [ ] No breaking changes\n- [ ] Documentation updated"},
      {"default-snip-3", "meeting notes",
       "### Meeting Notes - {date}\n**Attendees:** \n**Agenda:** \n**Action Items:**\n- [ ] "},
      {"default-snip-4", "bug report",
       "### Bug Report\n**Environment:** {os}\n**Steps to Reproduce:**\n1. \n**Expected:** \n**Actual:** "},
      {"default-snip-5", "sign off", "Best regards,\n{user}"},
  };
}

namespace {

AppProfile developer_preset(std::string id, std::string name, std::string exe, std::string method) {
  return {std::move(id), std::move(name), std::move(exe), true, false, std::move(method), false, true, "natural", true};
}

AppProfile writing_preset(std::string id, std::string name, std::string exe, std::string tone) {
  return {std::move(id), std::move(name), std::move(exe), true, true, "clipboard", true, true, std::move(tone),
          std::nullopt};
}

CleanupProfile builtin_profile(std::string id, std::string name, std::string icon, std::string prompt) {
  return {std::move(id), std::move(name), std::move(icon), std::move(prompt), std::nullopt, true, true};
}

}  // namespace

std::vector<AppProfile> default_app_profiles() {
  return {
      developer_preset("preset-vscode", "Visual Studio Code", "code.exe", "clipboard"),
      developer_preset("preset-cursor", "Cursor AI", "cursor.exe", "clipboard"),
      developer_preset("preset-terminal", "Windows Terminal / PowerShell", "windowsterminal.exe", "type_keys"),
      writing_preset("preset-slack", "Slack", "slack.exe", "casual"),
      writing_preset("preset-outlook", "Microsoft Outlook", "outlook.exe", "professional"),
  };
}

std::vector<CleanupProfile> default_cleanup_profiles() {
  return {
      builtin_profile("profile-email", "Professional Email", "Mail",
                      "Transform the spoken text into a clean, well-formatted, professional email with a polite "
                      "greeting and closing. Do not invent details."),
      builtin_profile("profile-bug", "Bug Report", "Bug",
                      "Format the transcribed speech into a clean engineering bug report with: Title, Steps to "
                      "Reproduce, Expected Behavior, and Observed Behavior."),
      builtin_profile("profile-bullets", "Action Items & Bullets", "List",
                      "Transform the speech into a concise, high-impact bulleted list highlighting key decisions "
                      "and action items."),
      builtin_profile("profile-verbatim", "Verbatim Clean", "Sparkles",
                      "Keep the exact spoken words, fixing only punctuation, capitalization, and removing filler "
                      "words without altering sentence structure."),
  };
}

AppSettings default_settings() { return AppSettings{}; }

AppSettings clone_settings(const AppSettings& settings) { return settings; }

std::string debug_optional(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({})", debug_quoted(*text)) : "None";
}

std::string debug_text(const DictionaryEntry& entry) {
  return fmt::format("DictionaryEntry {{ id: {}, from: {}, to: {} }}", debug_quoted(entry.id),
                     debug_quoted(entry.from), debug_quoted(entry.to));
}

std::string debug_text(const SnippetEntry& entry) {
  return fmt::format("SnippetEntry {{ id: {}, trigger: {}, replacement: {} }}", debug_quoted(entry.id),
                     debug_quoted(entry.trigger), debug_quoted(entry.replacement));
}

}  // namespace kavel
