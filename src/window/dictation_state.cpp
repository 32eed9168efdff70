#include "window/internal/dictation_state.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/threads.h"
#include "platform/shell.h"
#include "window/window.h"

namespace kavel {
namespace {

using namespace std::chrono_literals;

void hide_overlay_now() {
  if (platform::window_exists(kOverlayWindow)) (void)hide_window_now(kOverlayWindow);
}

void send_idle() { emit_bare_dictation_state("idle"); }

// Advanced by every state but "idle" (see overlay_generation).
std::atomic<std::uint64_t> generation{0};

}  // namespace

std::expected<std::string, std::string> dictation_state_json(const DictationStatePayload& payload) {
  nlohmann::ordered_json out;
  out["state"] = payload.state;
  put_if_present(out, "message", payload.message);
  put_if_present(out, "profile_name", payload.profile_name);
  put_if_present(out, "profile_icon", payload.profile_icon);
  put_if_present(out, "transform_preview", payload.transform_preview);
  put_if_present(out, "wpm", payload.wpm);
  put_if_present(out, "word_count", payload.word_count);
  try {
    return out.dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::expected<void, std::string> emit_dictation_state(const DictationStatePayload& payload) {
  if (payload.state != "idle") ++generation;
  auto json = dictation_state_json(payload);
  if (!json) return std::unexpected(json.error());
  return platform::emit_event("dictation-state", *json);
}

void emit_bare_dictation_state(std::string state) {
  DictationStatePayload payload;
  payload.state = std::move(state);
  (void)emit_dictation_state(payload);
}

std::uint64_t overlay_generation() { return generation.load(); }

void start_overlay_closer(std::chrono::milliseconds delay) {
  (void)spawn_named("kavel-overlay-closer", [delay, started = overlay_generation()] {
    close_overlay_unless_superseded(delay, started);
  });
}

void close_overlay_unless_superseded(std::chrono::milliseconds delay, std::uint64_t started) {
  sleep_for(delay);
  if (generation.load() != started) return;
  hide_overlay_now();
  send_idle();
}

void close_overlay_after_mic_error() {
  sleep_for(1500ms);
  send_idle();
  hide_overlay_now();
}

}  // namespace kavel
