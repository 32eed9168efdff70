#include "transcribe/job.h"

#include <chrono>

#include "core/clock.h"
#include "core/log.h"
#include "core/once_slot.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib::transcribe";

OnceSlot<TranscriptionJobSender>& job_sender_slot() {
  static OnceSlot<TranscriptionJobSender> slot;
  return slot;
}

}  // namespace

bool init_transcription_job_sender(TranscriptionJobSender sender) { return job_sender_slot().set(std::move(sender)); }

const TranscriptionJobSender* transcription_job_sender() { return job_sender_slot().get(); }

// Until the engines are linked in, a job can only be acknowledged and dropped: saying so in the
// log keeps a lost dictation from going unnoticed.
void transcription_worker_loop(TranscriptionJobReceiver jobs) {
  log_info(kLogTarget, "Transcription worker thread ready to receive audio jobs");
  while (auto job = jobs.recv()) {
    log_warn(kLogTarget, "No transcription engine is available; dropping audio job",
             {{"samples", std::to_string(job->samples.size())}, {"model", job->model_path}});
  }
}

void model_idle_watcher_loop() {
  // No model is ever loaded without the engines, so every round finds nothing to unload.
  for (;;) sleep_for(std::chrono::seconds(5));
}

}  // namespace kavel
