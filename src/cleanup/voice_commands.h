#pragma once
// Spoken system commands: a whole transcript that is one of the fixed command phrases ("select
// all", "press enter", "switch to Spanish", "open notepad" ...) is recognised as a command
// instead of being typed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavel {

// The numbers are fixed: the command case of CleanupOutcome carries the same numbers.
enum class VoiceCommandKind : std::uint8_t {
  SelectAll = 0,
  Copy = 1,
  Cut = 2,
  Paste = 3,
  PasteLast = 4,
  Undo = 5,
  Redo = 6,
  PressEnter = 7,
  PressTab = 8,
  PressEscape = 9,
  PressBackspace = 10,
  SaveFile = 11,
  FindInPage = 12,
  NewTab = 13,
  CloseTab = 14,
  LockScreen = 15,
  DeleteLastWord = 16,
  DeleteLine = 17,
  SelectLine = 18,
  SelectWord = 19,
  MoveToLineStart = 20,
  MoveToLineEnd = 21,
  MoveToDocStart = 22,
  MoveToDocEnd = 23,
  PauseDictation = 24,
  ResumeDictation = 25,
  SwitchLanguage = 26,
  SearchWeb = 27,
  LaunchApp = 28,
  OpenUrl = 29,
};

inline constexpr std::size_t kVoiceCommandKindCount = 30;

// A command and its payload. Only the fields of its kind are filled:
//   SwitchLanguage: code ("auto" or a two-letter code) and name (the display name);
//   LaunchApp: name (shown to the user) and target (handed to the system's start command);
//   SearchWeb: text is the query; OpenUrl: text is the address.
struct VoiceCommand {
  VoiceCommandKind kind = VoiceCommandKind::SelectAll;
  std::string code;
  std::string name;
  std::string target;
  std::string text;

  bool operator==(const VoiceCommand&) const = default;
};

// The command that the whole text is, or nothing for ordinary dictation. Pure: no state, no
// settings; matching ignores trailing punctuation and case, and "please " before a command.
std::optional<VoiceCommand> parse_voice_command(std::string_view text);

// "SelectAll", "SwitchLanguage" ...
std::string_view voice_command_name(VoiceCommandKind kind);

// Whether `target` is a program the launch table names: only those may be started by voice.
bool is_launch_target(std::string_view target);

// The command as logged: the name, then its payload, for example
// SearchWeb("cheap flights") or LaunchApp { name: "Notepad", target: "notepad" }.
std::string voice_command_debug_text(const VoiceCommand& command);

}  // namespace kavel
