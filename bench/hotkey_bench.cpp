// The keyboard hook's work per key event of the desktop (key table, combination copy, match):
// an ordinary key, a combination key while the rest of the combination is up, a held
// combination's repeat, and an injected key. The press that completes the combination queues
// one event for the session thread and is not measured (it happens once per dictation).
#include <benchmark/benchmark.h>

#include "dictation/dictation.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/key_hook.h"
#include "hotkey/internal/registration.h"
#include "platform/fake/control.h"

namespace {

using namespace kavel;
namespace fake = platform::fake;

void hook_owns(const char* combination) {
  fake::reset_all();
  forget_registered_shortcuts();
  init_hook_app_handle();
  (void)register_primary_hotkey(combination);
}

void BM_HookOrdinaryKey(benchmark::State& state) {
  hook_owns("Ctrl+Super");
  bool down = true;
  for (auto _ : state) {
    fake::push_key_event({'A', down, false});
    on_hook_key_event({'A', down, false});
    down = !down;
  }
}
BENCHMARK(BM_HookOrdinaryKey);

void BM_HookCombinationKeyAlone(benchmark::State& state) {
  hook_owns("Ctrl+Super");
  for (auto _ : state) on_hook_key_event({0xA2, true, false});  // Super is up: no press
}
BENCHMARK(BM_HookCombinationKeyAlone);

void BM_HookHeldCombinationRepeat(benchmark::State& state) {
  hook_owns("Ctrl+Super");
  fake::push_key_event({0xA2, true, false});
  fake::push_key_event({0x5B, true, false});
  COMBO_LATCH.store(true);  // the first press was acted on already
  for (auto _ : state) on_hook_key_event({0x5B, true, false});
}
BENCHMARK(BM_HookHeldCombinationRepeat);

void BM_HookInjectedKey(benchmark::State& state) {
  hook_owns("Ctrl+Super");
  for (auto _ : state) on_hook_key_event({0xA2, true, true});
}
BENCHMARK(BM_HookInjectedKey);

}  // namespace

BENCHMARK_MAIN();
