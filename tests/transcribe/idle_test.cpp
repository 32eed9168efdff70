// Idle unloading on a virtual clock, the unload itself and the memory commands.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/clock.h"
#include "core/log.h"
#include "platform/fake/control.h"
#include "transcribe/internal/commands.h"
#include "transcribe/internal/idle.h"
#include "transcribe/transcribe.h"
#include "transcribe/internal/whisper_engine.h"
#include "support/command_rows.h"

namespace {

const auto cmd_update_idle_timeout = kavel::test::command_row(kavel::transcribe_commands(), "update_idle_timeout").run;

}  // namespace

namespace {

using namespace kavel;
using namespace std::chrono_literals;

template <class T>
void poison(PoisonableMutex<T>& mutex) {
  try {
    auto guard = mutex.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

class IdleUnload : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::reset_all();
    MODEL_IDLE_TIMEOUT_SECS = 120;
  }
  void TearDown() override {
    WHISPER_CONTEXT.clear_poison();
    WHISPER_LAST_USED.clear_poison();
    **WHISPER_CONTEXT.lock() = nullptr;
    **WHISPER_LAST_USED.lock() = std::nullopt;
    MODEL_IDLE_TIMEOUT_SECS = 120;
  }

  // A model as a run leaves it: in the slot, used now.
  WhisperModelHandle use_model() {
    auto slot = *WHISPER_CONTEXT.lock();
    if (!*slot) *slot = std::make_shared<WhisperModel>(nullptr);
    **WHISPER_LAST_USED.lock() = mono_now();
    return *slot;
  }

  static bool loaded() { return **WHISPER_CONTEXT.lock() != nullptr; }

  VirtualClock clock_;
};

TEST_F(IdleUnload, ModelStaysUntilTheFirstTickAtOrAfterTheTimeout) {
  use_model();
  clock_.advance(100s);
  model_idle_watcher_tick();
  EXPECT_TRUE(loaded());
  use_model();  // a dictation at 100 s postpones the unload to 220 s
  clock_.advance(115s);
  model_idle_watcher_tick();
  EXPECT_TRUE(loaded());
  clock_.advance(5s);
  model_idle_watcher_tick();
  EXPECT_FALSE(loaded());
  EXPECT_EQ(**WHISPER_LAST_USED.lock(), std::nullopt);
}

TEST_F(IdleUnload, TimeoutZeroUnloadsAtTheNextTickAndIsLogged) {
  LogCapture logs;
  update_idle_timeout(0);
  EXPECT_EQ(MODEL_IDLE_TIMEOUT_SECS.load(), 0u);
  ASSERT_FALSE(logs.records().empty());
  EXPECT_EQ(logs.records().front().message, "Updated model idle unload timeout");
  EXPECT_EQ(logs.records().front().field("idle_seconds"), "0");
  use_model();
  model_idle_watcher_tick();
  EXPECT_FALSE(loaded());

  update_idle_timeout(std::numeric_limits<std::uint64_t>::max());
  use_model();
  clock_.advance(24h * 365);
  model_idle_watcher_tick();
  EXPECT_TRUE(loaded());
}

TEST_F(IdleUnload, UnloadReturnsMemoryAndLogsTheFigure) {
  const auto in_use = use_model();
  LogCapture logs;
  EXPECT_DOUBLE_EQ(unload_model(), 123.5);
  EXPECT_FALSE(loaded());
  EXPECT_EQ(in_use.use_count(), 1) << "a run in progress keeps its own reference";
  EXPECT_EQ(platform::fake::empty_working_set_count(), 1u);
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Unloaded Whisper model from RAM. Memory returned to idle footprint (< 80 MB)");
  EXPECT_EQ(records[0].target, "kavel_lib::transcribe");
  EXPECT_EQ(records[0].field("ram_mb"), "123.5");
}

TEST_F(IdleUnload, UnloadWithoutAModelDoesNothing) {
  LogCapture logs;
  platform::fake::set_working_set_bytes(std::nullopt);
  EXPECT_DOUBLE_EQ(unload_model(), 0.0);
  EXPECT_TRUE(logs.records().empty());
  EXPECT_EQ(platform::fake::empty_working_set_count(), 0u);
}

TEST_F(IdleUnload, PoisonedLocksAreSkipped) {
  use_model();
  poison(WHISPER_CONTEXT);
  unload_whisper_model();
  WHISPER_CONTEXT.clear_poison();
  EXPECT_TRUE(loaded());

  MODEL_IDLE_TIMEOUT_SECS = 0;
  poison(WHISPER_LAST_USED);
  model_idle_watcher_tick();
  EXPECT_TRUE(loaded());
  WHISPER_LAST_USED.clear_poison();
  model_idle_watcher_tick();
  EXPECT_FALSE(loaded());
}

CommandResult call(CommandResult (*command)(const IpcArgs&), std::string_view name, nlohmann::json args) {
  const IpcPayload payload{std::move(args)};
  return command(IpcArgs{name, payload});
}

TEST(MemoryCommands, ReportAndTrimTheWorkingSet) {
  platform::fake::reset_all();
  platform::fake::set_working_set_bytes(3 * 1048576 + 524288);
  EXPECT_EQ(call(cmd_get_process_memory, "get_process_memory", nullptr), CommandReply(3.5));
  EXPECT_EQ(call(cmd_unload_model, "unload_model", nullptr), CommandReply(3.5));
  EXPECT_EQ(call(cmd_trim_working_set, "trim_working_set", nullptr), CommandReply(nullptr));
  EXPECT_EQ(platform::fake::empty_working_set_count(), 1u);
}

// The models page offers "Unload speech model" and says it was unloaded only when this said a
// model was in memory.
TEST_F(IdleUnload, SpeechModelStatusSaysWhetherAModelIsLoaded) {
  const auto is_loaded = [] {
    return call(cmd_get_speech_model_status, "get_speech_model_status", nullptr).value().at("is_loaded");
  };
  EXPECT_EQ(is_loaded(), false);
  use_model();
  EXPECT_EQ(is_loaded(), true);
  (void)call(cmd_unload_model, "unload_model", nullptr);
  EXPECT_EQ(is_loaded(), false);
  use_model();
  poison(WHISPER_CONTEXT);
  EXPECT_EQ(is_loaded(), false);
}

TEST(MemoryCommands, IdleTimeoutTakesANonNegativeWholeNumber) {
  EXPECT_EQ(call(cmd_update_idle_timeout, "update_idle_timeout", {{"seconds", 300}}), CommandReply(nullptr));
  EXPECT_EQ(MODEL_IDLE_TIMEOUT_SECS.load(), 300u);
  for (const nlohmann::json& bad : {nlohmann::json(-1), nlohmann::json(1.5), nlohmann::json("60")}) {
    const auto reply = call(cmd_update_idle_timeout, "update_idle_timeout", {{"seconds", bad}});
    ASSERT_FALSE(reply) << bad;
    EXPECT_TRUE(reply.error().starts_with("invalid args `seconds` for command `update_idle_timeout`: ")) << reply.error();
  }
  EXPECT_EQ(MODEL_IDLE_TIMEOUT_SECS.load(), 300u);
  MODEL_IDLE_TIMEOUT_SECS = 120;
}

}  // namespace
