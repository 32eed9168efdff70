#pragma once
// The cleanup profile a dictation runs with: the one a profile shortcut chose for it
// (PROFILE_OVERRIDE, profiles/profiles.h), else the active one -- when it is enabled.
#include <string_view>

#include "settings/settings.h"

namespace kavel {

// The enabled profile `id` names in `settings`; null when there is none.
const CleanupProfile* find_enabled_cleanup_profile(const AppSettings& settings, std::string_view id);

}  // namespace kavel
