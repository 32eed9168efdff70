#include "dictation/internal/job.h"

#include "core/once_slot.h"
#include "transcribe/transcribe.h"

namespace kavel {
namespace {

OnceSlot<TranscriptionJobSender>& job_sender_slot() {
  static OnceSlot<TranscriptionJobSender> slot;
  return slot;
}

std::expected<void, std::string> submit_unowned_samples(std::vector<float> samples, std::string model_path) {
  return submit_transcription_job(std::move(samples), std::move(model_path));
}

}  // namespace

bool init_transcription_job_sender(TranscriptionJobSender sender) {
  // The engines' trigger_transcribe_audio queues here from now on.
  set_sample_submitter(submit_unowned_samples);
  return job_sender_slot().set(std::move(sender));
}

const TranscriptionJobSender* transcription_job_sender() { return job_sender_slot().get(); }

}  // namespace kavel
