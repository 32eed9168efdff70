#pragma once
// Spoken system commands: a whole transcript that is one of the fixed command phrases ("select
// all", "press enter", "switch to Spanish", "open notepad" ...) is recognised as a command
// instead of being typed.
#include <optional>
#include <string_view>

#include "cleanup/cleanup.h"

namespace kavel {

// The command that the whole text is, or nothing for ordinary dictation. Pure: no state, no
// settings; matching ignores trailing punctuation and case, and "please " before a command.
std::optional<VoiceCommand> parse_voice_command(std::string_view text);

}  // namespace kavel
