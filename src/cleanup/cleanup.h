#pragma once
// The text cleanup engine: a finished transcript becomes the cleaned text, a spoken command, or
// the request to delete the text inserted last. Pure rewrites over tables of patterns; no I/O
// except the clipboard and clock a snippet's placeholders read.
//
// How to use it:
//   init_cleanup_app_handle({.read_clipboard = reader});  // once, by set-up
//   bool dev = detect_dev_mode(settings, foreground_exe_name);
//   CleanupOutcome outcome = cleanup_transcript(transcript, settings, dev);
//   switch (outcome.kind) { Text: deliver outcome.text; Command: run outcome.command; DeleteThat: undo }
// Every call is safe from any thread and keeps no state between calls. Nothing is logged: the
// caller logs the outcome (voice_command_debug_text for a command).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kavel {

// ---- spoken commands ----
// A whole transcript that is one of the fixed command phrases ("select all", "press enter",
// "switch to Spanish", "open notepad" ...) is a command instead of text.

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

// "SelectAll", "SwitchLanguage" ...
std::string_view voice_command_name(VoiceCommandKind kind);

// Whether `target` is a program the launch table names: only those may be started by voice.
bool is_launch_target(std::string_view target);

// The command as logged: the name, then its payload, for example
// SearchWeb("cheap flights") or LaunchApp { name: "Notepad", target: "notepad" }.
std::string voice_command_debug_text(const VoiceCommand& command);

// ---- the pipeline ----

enum class CleanupOutcomeKind : std::uint8_t { Command, Text, DeleteThat };

// Command: `command` holds the spoken command (never Undo, which arrives as DeleteThat).
// Text: `text` holds the cleaned text (empty for an empty transcript).
struct CleanupOutcome {
  CleanupOutcomeKind kind = CleanupOutcomeKind::Text;
  VoiceCommand command;
  std::string text;

  bool operator==(const CleanupOutcome&) const = default;
};

CleanupOutcome text_outcome(std::string text);
CleanupOutcome command_outcome(VoiceCommand command);
CleanupOutcome delete_that_outcome();

// Runs the settings-gated rewrite stages in their fixed order. `dev_mode` switches on the code
// stages and off the prose ones (case styles, capitals, question marks). Never fails: a stage
// that cannot do its work leaves the text as it was.
CleanupOutcome cleanup_transcript(std::string_view text, const AppSettings& settings, bool dev_mode);

// ---- developer mode ----
// Dictation into a code editor or a terminal is cleaned for code (operators, no sentence
// capitals, no question marks).

// Developer mode from the settings and the program in the foreground, which is asked for only
// when auto-detection is on.
bool detect_dev_mode(const AppSettings& settings, const std::function<std::optional<std::string>()>& foreground_exe_name);

// Whether the executable name, lower-cased, equals or contains the name of a known code editor or
// terminal ("MyVSCode.exe" contains "code.exe" and counts).
bool is_dev_tool_executable(std::string_view exe_name);

// ---- snippets ----

// The call up to the clipboard, which lives above this module (inject): filled once by set-up
// (the first handle wins), read without a lock. `read_clipboard` gives the text for {clipboard}
// and {clip}, nullopt when there is none or it cannot be read; it may be called from any thread.
// Without a handle snippets see an empty clipboard.
struct CleanupAppHandle {
  std::optional<std::string> (*read_clipboard)() = nullptr;
};
bool init_cleanup_app_handle(const CleanupAppHandle& handle);

// ---- single stages other rewrites reuse ----

// A capital letter at the start of each sentence and line, and "I" for the lone pronoun and its
// contractions ("i'm" becomes "I'm").
std::string capitalize_sentences(std::string text);
// The last tidy-up of a rewritten text: spaces around punctuation, quotes and brackets, symbols
// joined to their words, dashes, runs of spaces and empty lines; the ends trimmed.
std::string normalize_spacing(std::string text);

}  // namespace kavel
