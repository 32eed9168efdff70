#include "dictation/internal/profile_choice.h"

namespace kavel {

const CleanupProfile* find_enabled_cleanup_profile(const AppSettings& settings, std::string_view id) {
  for (const CleanupProfile& profile : settings.cleanup_profiles) {
    if (profile.id == id && profile.enabled) return &profile;
  }
  return nullptr;
}

}  // namespace kavel
