#pragma once
// The text cleanup engine's one entry: a finished transcript becomes the cleaned text, a spoken
// command, or the request to delete the text inserted last.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cleanup/voice_commands.h"
#include "settings/settings.h"

namespace kavel {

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

// Developer mode from the settings and the program in the foreground, which is asked for only
// when auto-detection is on.
bool detect_dev_mode(const AppSettings& settings, const std::function<std::optional<std::string>()>& foreground_exe_name);

}  // namespace kavel
