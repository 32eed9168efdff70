// Key release to text in the focused window, on the real desktop layer: a hold-to-talk shortcut
// held through "Xvfb keyboard" while 5 s of speech go into the session's pipe microphone, a
// generated model of the real "tiny" size, delivery by paste into kavel-test-client. Needs the
// desktop session and the engines build: bench/hotkey_e2e.sh runs it.
//
// Reported per dictation (milliseconds): release_to_text; whisper (inside whisper_full); the
// fixed waits, tail (250) and modifier_pause (15); own = the rest (target under 35), split by the
// time stamps of the log records the road writes on its way:
//   input     release sent -> the session ends (by the service's release or the keyboard hook's,
//             whichever session control takes first)
//   analysis  session end -> job queued, without the tail (finalize, gain, the voice activity
//             of the frames not scored during the tail)
//   queue     job queued -> decoding starts (hand-over, model lookup, a decoding state lent)
//   segments  decoding started -> recognised, without whisper_full (segments read)
//   cleanup   recognised -> injection starts (cleanup, history, clipboard saved)
//   paste     injection starts -> text in the client, without the modifier pause
#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "core/log.h"
#include "desktop/test_client_driver.h"
#include "dictation/dictation_road.h"
#include "settings/settings.h"
#include "support/pipe_microphone.h"
#include "support/speech.h"
#include "testmodels/whisper_model.h"
#include "transcribe/transcribe.h"
#include "model_paths/model_paths.h"

#include "hotkey/x_keyboard.h"  // last: Xlib's macros

namespace {

namespace fs = std::filesystem;
using namespace kavel;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kTailMs = 250.0;
constexpr double kModifierPauseMs = 15.0;

// The log lines that mark the stages, by the name the breakdown gives them.
const std::map<std::string, std::string> kMarks = {
    {"ending", "Ending dictation session"},
    {"queued", "Submitting trimmed audio to Whisper worker"},
    {"queued_whole", "submitting directly to speech engine"},
    {"decoding", "Executing whisper.cpp inference"},
    {"recognised", "Transcription finished successfully"},
    {"injecting", "Injecting text into focused application"},
};

// The first record of each mark, stamped when it was logged.
class LogMarks {
 public:
  void clear() { capture_ = std::make_unique<LogCapture>(); }
  std::optional<Clock::time_point> at(const std::string& mark) const {
    const std::string& text = kMarks.at(mark);
    for (const auto& record : capture_->records()) {
      if (record.message.find(text) != std::string::npos) return record.at;
    }
    return std::nullopt;
  }

 private:
  std::unique_ptr<LogCapture> capture_ = std::make_unique<LogCapture>();
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Five seconds of speech, cut or padded with silence to exactly 5 s.
std::vector<float> five_second_utterance() {
  auto samples = test::synthesize_speech(
      "Please send the quarterly figures to the whole team before the meeting on Friday afternoon", 0.1, 0.0);
  samples.resize(5 * 16000, 0.0f);
  return samples;
}

// One hold-to-talk dictation; returns the time the release was sent.
Clock::time_point dictate(test::Keyboard& keys, test::PipeMicrophone& microphone, const std::vector<float>& said) {
  keys.user(XK_Control_L, true);
  keys.user(XK_Alt_L, true);
  keys.user(XK_space, true);
  (void)test_support::eventually([] { return test::recording(); });
  (void)microphone.speak(said);
  const auto released = Clock::now();
  keys.user(XK_space, false);
  keys.user(XK_Alt_L, false);
  keys.user(XK_Control_L, false);
  return released;
}

void BM_KeyReleaseToText(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr || !test::PipeMicrophone::available()) {
    state.SkipWithError("no desktop session: run bench/hotkey_e2e.sh");
    return;
  }
  const fs::path appdata = test::use_private_appdata(fmt::format("kavel-bench-e2e-{}", ::getpid()));
  const std::string model = "ggml-generated-tiny.bin";
  fs::create_directories(models_dir());
  if (auto written = testmodels::write_random_whisper_model(models_dir() / model, testmodels::tiny_whisper_shape());
      !written) {
    state.SkipWithError(written.error().c_str());
    return;
  }
  (void)test::run_command({"/usr/bin/pactl", "set-default-source", "kavel_mic"});
  AppSettings settings = default_settings();
  settings.mode = DictationMode::HoldToTalk;
  settings.model_name = model;
  settings.injection_method = InjectionMethod::Clipboard;
  settings.smart_continuation_casing = false;
  settings.sound_cues = false;
  test::start_dictation_road(settings);
  test::Keyboard keys;
  test::TestClient client;
  test::PipeMicrophone microphone;
  if (!keys.ready() || !client.started()) {
    state.SkipWithError("no \"Xvfb keyboard\" or no test client");
    return;
  }
  const auto said = five_second_utterance();
  LogMarks marks;

  std::map<std::string, double> sums;
  const auto one = [&](bool counted) {
    (void)client.set_text("");
    marks.clear();
    const auto whisper_before = whisper_inference_time_total();
    const auto released = dictate(keys, microphone, said);
    if (!test_support::eventually([&] { return !client.last_change().text.empty(); }, 120s)) return false;
    const auto text_at = *client.last_change().at;
    (void)test_support::eventually([] { return !DICTATION_ACTIVE.load(); });
    if (!counted) return true;
    const auto queued = marks.at("queued") ? marks.at("queued") : marks.at("queued_whole");
    const auto ending = marks.at("ending"), decoding = marks.at("decoding"), recognised = marks.at("recognised"),
               injecting = marks.at("injecting");
    if (!queued || !ending || !decoding || !recognised || !injecting) return false;
    const double total = ms(text_at - released);
    const double whisper = ms(whisper_inference_time_total() - whisper_before);
    const std::map<std::string, double> figures = {
        {"release_to_text_ms", total},
        {"whisper_ms", whisper},
        {"tail_ms", kTailMs},
        {"modifier_pause_ms", kModifierPauseMs},
        {"own_ms", total - whisper - kTailMs - kModifierPauseMs},
        {"own_input_ms", ms(*ending - released)},
        {"own_analysis_ms", ms(*queued - *ending) - kTailMs},
        {"own_queue_ms", ms(*decoding - *queued)},
        {"own_segments_ms", ms(*recognised - *decoding) - whisper},
        {"own_cleanup_ms", ms(*injecting - *recognised)},
        {"own_paste_ms", ms(text_at - *injecting) - kModifierPauseMs},
    };
    for (const auto& [name, value] : figures) sums[name] += value;
    state.SetIterationTime(total / 1000.0);
    return true;
  };

  if (!one(false)) {  // loads the model, which stays loaded between dictations
    state.SkipWithError("the warm-up dictation put no text into the client");
    return;
  }
  for (auto _ : state) {
    if (!one(true)) {
      state.SkipWithError("a dictation put no text into the client or a stage left no log line");
      return;
    }
  }
  for (const auto& [name, sum] : sums) state.counters[name] = sum / static_cast<double>(state.iterations());
  fs::remove_all(appdata);
}
BENCHMARK(BM_KeyReleaseToText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  install_engine_log_routing();
  // KAVEL_BENCH_WHISPER_THREADS=N fixes the decoding threads, for steadier figures on a busy machine.
  if (const char* threads = std::getenv("KAVEL_BENCH_WHISPER_THREADS")) set_whisper_thread_override(std::atoi(threads));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::_Exit(0);  // the road's threads run on: no static teardown under them
}
