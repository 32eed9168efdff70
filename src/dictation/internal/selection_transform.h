#pragma once
// The voice selection transform's hand-over from the shortcut to the worker: the shortcut copies
// the selection and stores it here with the clipboard contents it displaced, bound to the serial
// of the session it starts; the worker takes it only for that session's job and pastes the
// transformed text over the selection. Whatever ends the session without a transform (no job, a
// failed job, a cancel) drops it and puts the displaced clipboard back.
#include <cstdint>
#include <optional>
#include <string>

#include "core/locks.h"
#include "platform/clipboard.h"
#include "dictation/internal/job_outcome.h"

namespace kavel {

struct PendingSelectionTransform {
  std::string selection;                        // as copied, untrimmed
  platform::ClipboardContents saved_clipboard;  // every format before the copy; empty: none
  std::uint32_t copy_sequence = 0;              // the clipboard sequence right after the copy
  std::uint64_t session_serial = 0;             // the session the selection was captured for
};

// PENDING_SELECTION_TRANSFORM; each access holds the lock for one store or one take.
PoisonableMutex<std::optional<PendingSelectionTransform>>& pending_selection_transform_slot();

// Replaces any earlier record; false (nothing stored) when the slot is poisoned.
bool store_pending_selection_transform(PendingSelectionTransform pending);

// The record of session `session_serial`, taken out of the slot; none when the slot holds none,
// holds another session's, or is poisoned.
std::optional<PendingSelectionTransform> take_pending_selection_transform(std::uint64_t session_serial);

// Takes the record of session `session_serial` and restores the clipboard it displaced (unless
// someone copied something since). Does nothing for serial 0 or when there is no such record.
void drop_pending_selection_transform(std::uint64_t session_serial);

// The worker's transform branch: transforms the selection by the spoken instruction, pastes the
// result over the selection, restores the clipboard and reports like a delivery. Ends the job.
void run_selection_transform(const JobFigures& job, const PendingSelectionTransform& pending,
                             const std::string& instruction);

}  // namespace kavel
