#include "transcribe/job_outcome.h"

#include <utility>

#include "core/threads.h"
#include "transcribe/worker.h"
#include "window/dictation_state.h"

namespace kavel {

void emit_job_done(const JobFigures& job, std::string text) {
  (void)emit_transcription_done({std::move(text), job.duration_ms, job.ram_after_mb, job.model_name});
}

void start_overlay_closer(std::chrono::milliseconds delay) {
  (void)spawn_named("kavel-overlay-closer", [delay, generation = overlay_generation()] {
    close_overlay_unless_superseded(delay, generation);
  });
}

}  // namespace kavel
