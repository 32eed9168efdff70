#include "settings/settings.h"

#include "platform/shell.h"
#include "settings/internal/settings_json.h"

namespace kavel {

std::expected<void, std::string> emit_settings_updated(AppSettings settings) {
  return platform::emit_event("settings-updated", settings_to_json(settings));
}

}  // namespace kavel
