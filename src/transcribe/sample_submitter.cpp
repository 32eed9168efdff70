#include <atomic>

#include "transcribe/internal/commands.h"

namespace kavel {
namespace {

std::atomic<SampleSubmitter> submitter{nullptr};

}  // namespace

void set_sample_submitter(SampleSubmitter installed) { submitter.store(installed); }

std::expected<void, std::string> submit_samples(std::vector<float> samples, std::string model_path) {
  const SampleSubmitter submit = submitter.load();
  if (submit == nullptr) return std::unexpected("Transcription worker has not been initialized");
  return submit(std::move(samples), std::move(model_path));
}

}  // namespace kavel
