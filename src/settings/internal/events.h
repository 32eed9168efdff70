#pragma once
// The settings module's event to the front end, sent to every web view through the shell.
#include <expected>
#include <string>

#include "settings/internal/app_settings.h"

namespace kavel {

// "settings-updated" with the compact JSON of the record (the get_settings reply, byte for byte).
std::expected<void, std::string> emit_settings_updated(AppSettings settings);

}  // namespace kavel
