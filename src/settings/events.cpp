#include "settings/events.h"

#include <mutex>
#include <utility>

#include "settings/settings_json.h"

namespace kavel {
namespace {

struct EmitterSlot {
  std::mutex mutex;
  EventEmitter emitter;
};

EmitterSlot& emitter_slot() {
  static EmitterSlot slot;
  return slot;
}

}  // namespace

void set_event_emitter(EventEmitter emitter) {
  auto& slot = emitter_slot();
  std::lock_guard lock(slot.mutex);
  slot.emitter = std::move(emitter);
}

std::expected<void, std::string> emit_event(std::string_view event, const std::string& payload) {
  EventEmitter emitter;
  {
    auto& slot = emitter_slot();
    std::lock_guard lock(slot.mutex);
    emitter = slot.emitter;
  }
  if (!emitter) return std::unexpected("No event emitter is installed");
  return emitter(event, payload);
}

std::expected<void, std::string> emit_settings_updated(AppSettings settings) {
  return emit_event("settings-updated", settings_to_json(settings));
}

}  // namespace kavel
