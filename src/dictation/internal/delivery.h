#pragma once
// Delivery of finished text: the foreground program's profile, the optional language-model pass,
// history, "transcription-done", the insertion into the focused window and the overlay's "done"
// or "cant_type". Runs on the transcription worker. Log target "kavel_lib::transcribe".
#include <optional>
#include <string>
#include <string_view>

#include "core/locks.h"
#include "settings/settings.h"
#include "dictation/internal/job_outcome.h"

namespace kavel {

// LAST_DICTATION: the last text delivered, before continuation casing and the trailing space;
// what "paste last" types. A poisoned lock counts as empty and is not written.
PoisonableMutex<std::optional<std::string>>& last_dictation_slot();

// The three options a per-application profile may override.
struct DeliveryOptions {
  std::string tone = "natural";
  std::string method_name = "clipboard";
  bool add_trailing_space = true;
};

// From the profile where it gives a value, else the snapshot, else the defaults above.
DeliveryOptions resolve_delivery_options(const AppSettings* snapshot, const AppProfile* profile);

// Delivers the cleaned text and ends the job.
void deliver_cleaned_text(const JobFigures& job, const std::string& text);

}  // namespace kavel
