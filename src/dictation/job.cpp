#include "dictation/internal/job.h"

#include "core/once_slot.h"

namespace kavel {
namespace {

OnceSlot<TranscriptionJobSender>& job_sender_slot() {
  static OnceSlot<TranscriptionJobSender> slot;
  return slot;
}

}  // namespace

bool init_transcription_job_sender(TranscriptionJobSender sender) {
  return job_sender_slot().set(std::move(sender));
}

const TranscriptionJobSender* transcription_job_sender() { return job_sender_slot().get(); }

}  // namespace kavel
