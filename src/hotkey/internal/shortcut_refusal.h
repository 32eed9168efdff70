#pragma once
// Which shortcut texts Kavel refuses to take for one of its own shortcuts. A system-wide shortcut
// takes its keys away from every program, so a combination that types text or edits in every
// program (a bare letter, Shift+letter, Ctrl+C ...) would break typing everywhere, and one that
// another of Kavel's shortcuts already holds would fire both. Modifier-only combinations and
// function keys stay allowed: the hold-to-talk hook needs the first, and the second type nothing.
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "settings/settings.h"

namespace kavel {

// Why `text` cannot become the shortcut of `role` ("primary", "transform" or "profile:<id>",
// see registration.h), as one sentence for the page; none when it can, and none for a text that
// is not a valid shortcut (validating it is the caller's rule).
std::optional<std::string> shortcut_refusal(const AppSettings& settings, std::string_view text, std::string_view role);

// IPC command check_shortcut (shortcut, role): null when the recorder may take the shortcut,
// otherwise the reason as text (the parser's error for an invalid one). Changes nothing.
inline constexpr ArgSpec kCheckShortcutArgs[] = {{"shortcut", ArgKind::String}, {"role", ArgKind::String}};
CommandResult check_shortcut(SettingsState& state, const CommandArgs& args);

}  // namespace kavel
