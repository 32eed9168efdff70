#pragma once
// Events to the front end. The shell installs the emitter that delivers an event with its JSON
// payload text to every web view; until it does, emitting fails with a text that callers log or
// ignore.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kavel {

using EventEmitter = std::function<std::expected<void, std::string>(std::string_view event, const std::string& payload)>;

// Installs (or, with an empty function, removes) the process-wide emitter.
void set_event_emitter(EventEmitter emitter);

std::expected<void, std::string> emit_event(std::string_view event, const std::string& payload);

// "settings-updated" with the compact JSON of the record (the get_settings reply, byte for byte).
std::expected<void, std::string> emit_settings_updated(AppSettings settings);

}  // namespace kavel
