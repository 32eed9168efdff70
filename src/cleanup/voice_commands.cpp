#include "cleanup/internal/voice_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "cleanup/internal/prose_util.h"
#include "core/debug_text.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum VoiceCommandKind;

struct Phrase {
  std::string_view text;
  VoiceCommandKind kind;
};

constexpr std::array kPhrases = std::to_array<Phrase>({
    {"select all", SelectAll},
    {"copy", Copy},
    {"copy that", Copy},
    {"copy selection", Copy},
    {"cut", Cut},
    {"cut that", Cut},
    {"cut selection", Cut},
    {"paste", Paste},
    {"paste that", Paste},
    {"paste last", PasteLast},
    {"repeat that", PasteLast},
    {"insert last", PasteLast},
    {"type that again", PasteLast},
    {"paste that again", PasteLast},
    {"undo", Undo},
    {"undo that", Undo},
    {"delete that", Undo},
    {"scratch that", Undo},
    {"redo", Redo},
    {"redo that", Redo},
    {"hit enter", PressEnter},
    {"press enter", PressEnter},
    {"hit tab", PressTab},
    {"press tab", PressTab},
    {"escape", PressEscape},
    {"hit esc", PressEscape},
    {"press esc", PressEscape},
    {"hit escape", PressEscape},
    {"press escape", PressEscape},
    {"backspace", PressBackspace},
    {"hit backspace", PressBackspace},
    {"press backspace", PressBackspace},
    {"save", SaveFile},
    {"save that", SaveFile},
    {"save file", SaveFile},
    {"save document", SaveFile},
    {"find text", FindInPage},
    {"find in page", FindInPage},
    {"find on page", FindInPage},
    {"search in page", FindInPage},
    {"new tab", NewTab},
    {"open new tab", NewTab},
    {"close tab", CloseTab},
    {"close this tab", CloseTab},
    {"lock pc", LockScreen},
    {"lock screen", LockScreen},
    {"lock computer", LockScreen},
    {"lock workstation", LockScreen},
    {"erase word", DeleteLastWord},
    {"delete word", DeleteLastWord},
    {"scratch word", DeleteLastWord},
    {"delete last word", DeleteLastWord},
    {"delete previous word", DeleteLastWord},
    {"clear line", DeleteLine},
    {"erase line", DeleteLine},
    {"delete line", DeleteLine},
    {"scratch line", DeleteLine},
    {"delete current line", DeleteLine},
    {"select line", SelectLine},
    {"highlight line", SelectLine},
    {"select current line", SelectLine},
    {"select word", SelectWord},
    {"highlight word", SelectWord},
    {"select previous word", SelectWord},
    {"line start", MoveToLineStart},
    {"go to line start", MoveToLineStart},
    {"beginning of line", MoveToLineStart},
    {"go to beginning of line", MoveToLineStart},
    {"line end", MoveToLineEnd},
    {"end of line", MoveToLineEnd},
    {"go to line end", MoveToLineEnd},
    {"go to end of line", MoveToLineEnd},
    {"go to top", MoveToDocStart},
    {"top of document", MoveToDocStart},
    {"start of document", MoveToDocStart},
    {"go to document start", MoveToDocStart},
    {"beginning of document", MoveToDocStart},
    {"go to bottom", MoveToDocEnd},
    {"end of document", MoveToDocEnd},
    {"bottom of document", MoveToDocEnd},
    {"go to document end", MoveToDocEnd},
    {"mute mic", PauseDictation},
    {"pause kavel", PauseDictation},
    {"go to sleep", PauseDictation},
    {"stop listening", PauseDictation},
    {"pause dictation", PauseDictation},
    {"pause listening", PauseDictation},
    {"mute microphone", PauseDictation},
    {"wake up", ResumeDictation},
    {"unmute mic", ResumeDictation},
    {"resume kavel", ResumeDictation},
    {"start listening", ResumeDictation},
    {"resume dictation", ResumeDictation},
    {"resume listening", ResumeDictation},
    {"unmute microphone", ResumeDictation},
});
static_assert(kPhrases.size() == 95);

struct Language {
  std::string_view spoken;
  std::string_view code;
  std::string_view name;
};

constexpr std::array SPOKEN_LANGUAGE_NAMES = std::to_array<Language>({
    {"auto", "auto", "Auto-detect"},
    {"automatic", "auto", "Auto-detect"},
    {"auto detect", "auto", "Auto-detect"},
    {"auto-detect", "auto", "Auto-detect"},
    {"english", "en", "English"},
    {"spanish", "es", "Spanish"},
    {"espanol", "es", "Spanish"},
    {"español", "es", "Spanish"},
    {"french", "fr", "French"},
    {"francais", "fr", "French"},
    {"français", "fr", "French"},
    {"german", "de", "German"},
    {"deutsch", "de", "German"},
    {"italian", "it", "Italian"},
    {"italiano", "it", "Italian"},
    {"portuguese", "pt", "Portuguese"},
    {"portugues", "pt", "Portuguese"},
    {"português", "pt", "Portuguese"},
    {"dutch", "nl", "Dutch"},
    {"nederlands", "nl", "Dutch"},
    {"japanese", "ja", "Japanese"},
    {"nihongo", "ja", "Japanese"},
    {"chinese", "zh", "Chinese"},
    {"mandarin", "zh", "Chinese"},
    {"korean", "ko", "Korean"},
    {"hangul", "ko", "Korean"},
    {"russian", "ru", "Russian"},
    {"hindi", "hi", "Hindi"},
    {"arabic", "ar", "Arabic"},
    {"turkish", "tr", "Turkish"},
    {"polish", "pl", "Polish"},
    {"swedish", "sv", "Swedish"},
    {"vietnamese", "vi", "Vietnamese"},
    {"ukrainian", "uk", "Ukrainian"},
});

// A program (LaunchApp with name and target) or, when `url` is set, a site (OpenUrl).
struct LaunchTarget {
  std::string_view spoken;
  std::string_view name;
  std::string_view target;
  std::string_view url;
};

constexpr std::array LAUNCH_TARGETS = std::to_array<LaunchTarget>({
    {"chrome", "Google Chrome", "chrome", ""},
    {"google chrome", "Google Chrome", "chrome", ""},
    {"code", "Visual Studio Code", "code", ""},
    {"vscode", "Visual Studio Code", "code", ""},
    {"vs code", "Visual Studio Code", "code", ""},
    {"visual studio code", "Visual Studio Code", "code", ""},
    {"wt", "Windows Terminal", "wt", ""},
    {"terminal", "Windows Terminal", "wt", ""},
    {"windows terminal", "Windows Terminal", "wt", ""},
    {"cmd", "Command Prompt", "cmd", ""},
    {"command prompt", "Command Prompt", "cmd", ""},
    {"powershell", "PowerShell", "powershell", ""},
    {"calc", "Calculator", "calc", ""},
    {"calculator", "Calculator", "calc", ""},
    {"files", "File Explorer", "explorer", ""},
    {"explorer", "File Explorer", "explorer", ""},
    {"my files", "File Explorer", "explorer", ""},
    {"file explorer", "File Explorer", "explorer", ""},
    {"taskmgr", "Task Manager", "taskmgr", ""},
    {"task manager", "Task Manager", "taskmgr", ""},
    {"settings", "Settings", "ms-settings:", ""},
    {"windows settings", "Settings", "ms-settings:", ""},
    {"edge", "Microsoft Edge", "msedge", ""},
    {"microsoft edge", "Microsoft Edge", "msedge", ""},
    {"notepad", "Notepad", "notepad", ""},
    {"slack", "Slack", "slack", ""},
    {"discord", "Discord", "discord", ""},
    {"spotify", "Spotify", "spotify", ""},
    {"github", "", "", "https://github.com"},
    {"google", "", "", "https://www.google.com"},
    {"gmail", "", "", "https://mail.google.com"},
    {"youtube", "", "", "https://www.youtube.com"},
    {"reddit", "", "", "https://www.reddit.com"},
    {"x", "", "", "https://x.com"},
    {"twitter", "", "", "https://x.com"},
});

constexpr std::array<std::string_view, 3> kSearchPrefixes = {"search google for ", "search web for ", "google "};
constexpr std::array<std::string_view, 7> kLanguagePrefixes = {
    "switch language to ", "change language to ", "set language to ", "select language ",
    "switch to ", "change to ", "language "};
constexpr std::array<std::string_view, 3> kLaunchPrefixes = {"launch ", "open ", "start "};
constexpr std::array<std::string_view, 9> kDomainEndings = {".com", ".org", ".net", ".io", ".ai",
                                                            ".dev", ".app", ".edu", ".gov"};

constexpr std::array<std::string_view, kVoiceCommandKindCount> kNames = {
    "SelectAll",      "Copy",           "Cut",           "Paste",          "PasteLast",
    "Undo",           "Redo",           "PressEnter",    "PressTab",       "PressEscape",
    "PressBackspace", "SaveFile",       "FindInPage",    "NewTab",         "CloseTab",
    "LockScreen",     "DeleteLastWord", "DeleteLine",    "SelectLine",     "SelectWord",
    "MoveToLineStart", "MoveToLineEnd", "MoveToDocStart", "MoveToDocEnd",  "PauseDictation",
    "ResumeDictation", "SwitchLanguage", "SearchWeb",    "LaunchApp",      "OpenUrl"};

// The normalized text: trimmed, trailing punctuation and white space gone, lower-cased.
std::string normalize(std::string_view text) { return to_lower(trim_trailing_punctuation(text)); }

VoiceCommand command_of(VoiceCommandKind kind) {
  VoiceCommand command;
  command.kind = kind;
  return command;
}

VoiceCommand command_with_text(VoiceCommandKind kind, std::string_view text) {
  VoiceCommand command = command_of(kind);
  command.text = text;
  return command;
}

std::optional<VoiceCommand> web_search(std::string_view normalized) {
  for (std::string_view prefix : kSearchPrefixes) {
    if (!normalized.starts_with(prefix)) continue;
    const std::string_view query = trim(normalized.substr(prefix.size()));
    if (!query.empty()) return command_with_text(SearchWeb, query);
  }
  return std::nullopt;
}

std::optional<VoiceCommand> language_switch(std::string_view command_text) {
  const std::string copy = normalize(command_text);
  for (std::string_view prefix : kLanguagePrefixes) {
    if (!std::string_view(copy).starts_with(prefix)) continue;
    const std::string_view spoken = trim(std::string_view(copy).substr(prefix.size()));
    for (const Language& language : SPOKEN_LANGUAGE_NAMES) {
      if (language.spoken == spoken) {
        VoiceCommand command = command_of(SwitchLanguage);
        command.code = language.code;
        command.name = language.name;
        return command;
      }
    }
    return std::nullopt;  // only the first matching prefix is tried
  }
  return std::nullopt;
}

std::optional<VoiceCommand> exact_phrase(std::string_view command_text) {
  for (const Phrase& phrase : kPhrases) {
    if (phrase.text == command_text) return command_of(phrase.kind);
  }
  return std::nullopt;
}

std::optional<VoiceCommand> launch_or_open(std::string_view command_text) {
  const std::string lower = to_lower(trim(command_text));
  std::string_view target;
  bool prefixed = false;
  for (std::string_view prefix : kLaunchPrefixes) {
    if (std::string_view(lower).starts_with(prefix)) {
      target = trim(std::string_view(lower).substr(prefix.size()));
      prefixed = true;
      break;
    }
  }
  if (!prefixed) return std::nullopt;
  for (const LaunchTarget& entry : LAUNCH_TARGETS) {
    if (entry.spoken != target) continue;
    if (!entry.url.empty()) return command_with_text(OpenUrl, entry.url);
    VoiceCommand command = command_of(LaunchApp);
    command.name = entry.name;
    command.target = entry.target;
    return command;
  }
  if (target.starts_with("http://") || target.starts_with("https://")) {
    return command_with_text(OpenUrl, target);
  }
  for (std::string_view ending : kDomainEndings) {
    if (target.ends_with(ending)) return command_with_text(OpenUrl, fmt::format("https://{}", target));
  }
  return std::nullopt;
}

}  // namespace

std::optional<VoiceCommand> parse_voice_command(std::string_view text) {
  const std::string normalized = normalize(text);
  if (normalized.empty()) return std::nullopt;
  if (auto search = web_search(normalized)) return search;

  std::string_view command_text = normalized;
  if (command_text.starts_with("please ")) command_text = trim(command_text.substr(7));

  if (auto language = language_switch(command_text)) return language;
  if (auto phrase = exact_phrase(command_text)) return phrase;
  return launch_or_open(command_text);
}

std::string_view voice_command_name(VoiceCommandKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

bool is_launch_target(std::string_view target) {
  if (target.empty()) return false;
  return std::ranges::any_of(LAUNCH_TARGETS, [&](const LaunchTarget& entry) { return entry.target == target; });
}

std::string voice_command_debug_text(const VoiceCommand& command) {
  const std::string_view name = voice_command_name(command.kind);
  switch (command.kind) {
    case SearchWeb:
    case OpenUrl:
      return fmt::format("{}({})", name, debug_quoted(command.text));
    case SwitchLanguage:
      return fmt::format("{} {{ code: {}, name: {} }}", name, debug_quoted(command.code), debug_quoted(command.name));
    case LaunchApp:
      return fmt::format("{} {{ name: {}, target: {} }}", name, debug_quoted(command.name), debug_quoted(command.target));
    default:
      return std::string(name);
  }
}

}  // namespace kavel
