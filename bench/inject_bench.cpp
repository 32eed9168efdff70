// Getting 1,000 characters of finished text into a GTK text view (kavel-test-client) on the real
// X11 layer; run inside scripts/desktop-session.sh. Per run, from the end of cleanup:
//   paste:   saving the clipboard, writing the text and sending Ctrl+V ("own_ms"; the 15 ms
//            modifier-release pause before the chord is not counted), then until the view holds
//            the text ("to_client_ms");
//   typing:  1,000 keymap characters, until XSync returned ("own_ms") and until the view holds
//            them ("to_client_ms");
//   typing 100 distinct characters that are not on the keymap (spare keycodes remapped, with the
//   settle waits that takes).
// Targets: paste under 20 ms of our own; keymap typing under 10 ms to the end of XSync.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "desktop/test_client_driver.h"
#include "inject/inject.h"
#include "platform/keyboard.h"
#include "settings/settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using kavel::platform::KeyInput;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

kavel::test::TestClient& client() {
  static auto* instance = new kavel::test::TestClient();
  return *instance;
}

std::string keymap_text(std::size_t length) {
  const std::string words = "The quick brown fox jumps over the lazy dog, 0123456789 times! ";
  std::string text;
  while (text.size() < length) text += words;
  text.resize(length);
  return text;
}

// 100 distinct characters of the Greek, Cyrillic and CJK blocks: none is on the US keymap.
std::string non_keymap_text() {
  std::u32string cps;
  for (char32_t cp = 0x3B1; cp <= 0x3C9; ++cp) cps += cp;   // 25 Greek
  for (char32_t cp = 0x430; cp <= 0x44F; ++cp) cps += cp;   // 32 Cyrillic
  for (char32_t cp = 0x4E00; cps.size() < 100; ++cp) cps += cp;
  std::string text;
  for (char32_t cp : cps) kavel::append_code_point(text, cp);
  return text;
}

std::vector<KeyInput> typing_batch(const std::string& text) {
  std::vector<KeyInput> batch;
  for (char16_t unit : kavel::to_utf16(text)) {
    batch.push_back({0, static_cast<std::uint16_t>(unit), false});
    batch.push_back({0, static_cast<std::uint16_t>(unit), true});
  }
  return batch;
}

bool ready(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display: run inside scripts/desktop-session.sh");
    return false;
  }
  if (!client().started()) {
    state.SkipWithError("kavel-test-client did not come up");
    return false;
  }
  if (kavel::find_settings_state() == nullptr) kavel::register_settings_state(kavel::default_settings());
  return true;
}

void report(benchmark::State& state, double own_ms, double client_ms) {
  state.counters["own_ms"] = benchmark::Counter(own_ms, benchmark::Counter::kAvgIterations);
  state.counters["to_client_ms"] = benchmark::Counter(client_ms, benchmark::Counter::kAvgIterations);
}

void BM_Paste1000(benchmark::State& state) {
  if (!ready(state)) return;
  const std::string text = keymap_text(1000);
  const std::vector<KeyInput> chord = {{0x11, 0, false}, {'V', 0, false}, {'V', 0, true}, {0x11, 0, true}};
  double own = 0, to_client = 0;
  for (auto _ : state) {
    client().set_text("");
    (void)kavel::set_clipboard_text("previous content");
    const auto start = Clock::now();
    auto saved = kavel::save_clipboard();
    auto seq = kavel::set_clipboard_text(text);
    const std::size_t sent = kavel::platform::send_key_inputs(chord);
    const auto sent_at = Clock::now();
    const auto waited = client().wait_text(text);
    if (!saved || !seq || sent != chord.size() || !waited.matched_at) {
      state.SkipWithError("the paste did not arrive");
      return;
    }
    own += ms_between(start, sent_at);
    to_client += ms_between(start, *waited.matched_at);
    state.SetIterationTime(ms_between(start, *waited.matched_at) / 1000.0);
    kavel::restore_clipboard(*saved, *seq);
  }
  report(state, own, to_client);
}

void type_and_measure(benchmark::State& state, const std::string& text) {
  const std::vector<KeyInput> batch = typing_batch(text);
  double own = 0, to_client = 0;
  for (auto _ : state) {
    client().set_text("");
    const auto start = Clock::now();
    const std::size_t sent = kavel::platform::send_key_inputs(batch);
    const auto synced = Clock::now();
    const auto waited = client().wait_text(text);
    if (sent != batch.size() || !waited.matched_at) {
      state.SkipWithError("the typed text did not arrive");
      return;
    }
    own += ms_between(start, synced);
    to_client += ms_between(start, *waited.matched_at);
    state.SetIterationTime(ms_between(start, *waited.matched_at) / 1000.0);
  }
  report(state, own, to_client);
}

void BM_TypeKeymap1000(benchmark::State& state) {
  if (ready(state)) type_and_measure(state, keymap_text(1000));
}

void BM_Type100DistinctNonKeymap(benchmark::State& state) {
  if (ready(state)) type_and_measure(state, non_keymap_text());
}

BENCHMARK(BM_Paste1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TypeKeymap1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Type100DistinctNonKeymap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
