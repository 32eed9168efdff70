#include "dictation/internal/selection_transform.h"

#include <chrono>
#include <optional>
#include <variant>

#include "core/log.h"
#include "history/history.h"
#include "inject/inject.h"
#include "settings/settings.h"
#include "transform/transform.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::transcribe";

// Said on the overlay when nothing could carry out the instruction: the selection stays as it
// was, and the overlay stays long enough to be read.
constexpr std::chrono::milliseconds kOverlayCloseAfterGap{4000};

std::string gap_message(TransformGap gap) {
  switch (gap) {
    case TransformGap::NoModel: return "Needs the language model (Models page)";
    case TransformGap::ModelFailed: return "The language model could not do this";
  }
  return {};
}

std::expected<void, InjectError> paste_over_selection(const std::string& result,
                                                      const platform::ClipboardContents& saved) {
  if (auto target = check_injection_target(); !target) return std::unexpected(target.error());
  return paste_text(result, &saved);
}

}  // namespace

PoisonableMutex<std::optional<PendingSelectionTransform>>& pending_selection_transform_slot() {
  static auto* slot = new PoisonableMutex<std::optional<PendingSelectionTransform>>();
  return *slot;
}

bool store_pending_selection_transform(PendingSelectionTransform pending) {
  auto guard = pending_selection_transform_slot().lock();
  if (!guard) return false;
  **guard = std::move(pending);
  return true;
}

std::optional<PendingSelectionTransform> take_pending_selection_transform(std::uint64_t session_serial) {
  auto guard = pending_selection_transform_slot().lock();
  if (!guard) return std::nullopt;
  auto& slot = **guard;
  if (!slot || slot->session_serial != session_serial) return std::nullopt;
  return std::exchange(slot, std::nullopt);
}

void drop_pending_selection_transform(std::uint64_t session_serial) {
  if (session_serial == 0) return;
  if (auto pending = take_pending_selection_transform(session_serial)) {
    restore_clipboard(pending->saved_clipboard, pending->copy_sequence);
  }
}

void run_selection_transform(const JobFigures& job, const PendingSelectionTransform& pending,
                             const std::string& instruction) {
  log_info(kTarget, "Executing Voice Selection Transform on captured selection",
           {{"instruction", instruction}, {"selected_len", std::to_string(pending.selection.size())}});
  const auto transformed = transform_selection(pending.selection, instruction);
  // When nothing could do what was asked, nothing is pasted: the selection stays selected and
  // untouched in the document, and the clipboard goes back to what it held before the copy.
  const std::string& result = transformed ? *transformed : pending.selection;
  std::optional<std::expected<void, InjectError>> pasted;
  if (transformed) {
    pasted = paste_over_selection(result, pending.saved_clipboard);
  } else {
    restore_clipboard(pending.saved_clipboard, pending.copy_sequence);
  }
  const std::uint64_t words = count_words(result);
  const auto wpm = words_per_minute(words, job.samples);
  // Only a transform that changed the text is history: an entry for a selection left as it was
  // would read as a success where nothing could do what was asked.
  if (result != pending.selection) {
    record_history_entry(find_settings_state(), "[Transformed] " + instruction + " -> " + result, job.duration_ms,
                         job.model_name, wpm, words);
  }
  emit_job_done(job, result);
  if (!pasted) {
    (void)emit_dictation_state({.state = "error", .message = gap_message(transformed.error())});
    return start_overlay_closer(kOverlayCloseAfterGap);
  }
  DictationStatePayload state;
  if (*pasted) {
    state.state = "done";
    state.transform_preview = "Transformed";
    state.wpm = wpm;
    state.word_count = words;
  } else {
    state.state = "cant_type";
  }
  (void)emit_dictation_state(state);
  start_overlay_closer(*pasted ? kOverlayCloseAfterDone : kOverlayCloseAfterError);
}

}  // namespace kavel
