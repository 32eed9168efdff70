#include "dictation/internal/delivery.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/unicode.h"
#include "dictation/internal/profile_choice.h"
#include "history/history.h"
#include "inject/inject.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "llm/llm.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::transcribe";

// The cleanup profile chosen for this dictation: the shortcut's override, else the active one.
// The override serves exactly one delivered dictation, so it is cleared whatever happens.
std::optional<std::string> take_cleanup_profile_id(const AppSettings* snapshot) {
  std::optional<std::string> id;
  if (auto guard = profile_override_slot().read()) id = **guard;
  if (!id && snapshot != nullptr) id = snapshot->active_profile_id;
  clear_profile_override();
  return id;
}

std::string run_profile_pass(const std::string& text, const CleanupProfile& profile, const AppSettings& snapshot) {
  if (profile.id == kVerbatimProfileId) {
    log_info(kTarget, "Verbatim Clean profile active; using verbatim cleaned speech");
    return text;
  }
  if (trim(profile.prompt_instructions).empty()) return text;
  auto rewritten = run_profile_cleanup(text, profile.prompt_instructions, snapshot.llm_model_name);
  if (!rewritten) {
    log_warn(kTarget, "Profile cleanup failed; falling back to clean text",
             {{"profile", profile.name}, {"error", rewritten.error()}});
    return text;
  }
  log_info(kTarget, "Successfully applied cleanup profile formatting", {{"profile", profile.name}});
  return std::move(*rewritten);
}

std::string run_language_model_pass(const std::string& text, const AppSettings* snapshot,
                                    const std::optional<std::string>& profile_id, const DeliveryOptions& options) {
  if (snapshot == nullptr) return text;
  if (profile_id) {
    if (const CleanupProfile* profile = find_enabled_cleanup_profile(*snapshot, *profile_id)) {
      return run_profile_pass(text, *profile, *snapshot);
    }
  }
  if (!snapshot->smart_cleanup_enabled) return text;
  auto rewritten = run_smart_cleanup(text, options.tone, snapshot->llm_model_name);
  if (!rewritten) {
    log_warn(kTarget, fmt::format("Smart LLM cleanup encountered an error: {}; using standard text", rewritten.error()));
    return text;
  }
  return std::move(*rewritten);
}

void store_last_dictation(const std::string& text) {
  if (auto guard = last_dictation_slot().lock()) **guard = text;
}

}  // namespace

PoisonableMutex<std::optional<std::string>>& last_dictation_slot() {
  static auto* slot = new PoisonableMutex<std::optional<std::string>>;
  return *slot;
}

DeliveryOptions resolve_delivery_options(const AppSettings* snapshot, const AppProfile* profile) {
  DeliveryOptions options;
  if (snapshot != nullptr) {
    options.tone = snapshot->smart_cleanup_tone;
    options.method_name = snapshot->injection_method == InjectionMethod::TypeKeys ? "type_keys" : "clipboard";
    options.add_trailing_space = snapshot->add_trailing_space;
  }
  if (profile != nullptr) {
    if (profile->smart_cleanup_tone) options.tone = *profile->smart_cleanup_tone;
    if (profile->injection_method) options.method_name = *profile->injection_method;
    if (profile->add_trailing_space) options.add_trailing_space = *profile->add_trailing_space;
  }
  return options;
}

void deliver_cleaned_text(const JobFigures& job, const std::string& text) {
  const std::optional<std::string> exe = foreground_exe_name();
  const std::optional<AppSettings> snapshot = settings_snapshot_or_none(find_settings_state());
  const AppSettings* settings = snapshot ? &*snapshot : nullptr;

  const AppProfile* profile = nullptr;
  if (settings != nullptr && settings->per_app_profiles_enabled && exe) {
    profile = find_app_profile(settings->app_profiles, *exe);
    if (profile != nullptr) {
      log_info(kTarget, "Applied per-app profile overrides", {{"profile_name", profile->name}, {"exe", *exe}});
    }
  }
  const DeliveryOptions options = resolve_delivery_options(settings, profile);
  const std::optional<std::string> profile_id = take_cleanup_profile_id(settings);
  const std::string delivered = run_language_model_pass(text, settings, profile_id, options);

  const std::uint64_t words = count_words(delivered);
  const std::optional<std::uint32_t> wpm = words_per_minute(words, job.samples);
  record_history_entry(find_settings_state(), delivered, job.duration_ms, job.model_name, wpm, words);
  emit_job_done(job, delivered);

  if (!trim(delivered).empty()) {
    if (auto inserted = inject_text(delivered, options.method_name, options.add_trailing_space); !inserted) {
      log_error(kTarget, "Text injection failed; showing overlay error notification",
                {{"err", fmt_inject_error(inserted.error())}});
      (void)emit_dictation_state({.state = "cant_type"});
      start_overlay_closer(kOverlayCloseAfterError);
      return;
    }
  }
  store_last_dictation(delivered);
  (void)emit_dictation_state({.state = "done", .wpm = wpm, .word_count = words});
  start_overlay_closer(kOverlayCloseAfterDone);
}

}  // namespace kavel
