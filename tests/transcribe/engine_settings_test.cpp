// The engines' view of the preferences, read under the settings lock of SettingsState.
#include <gtest/gtest.h>

#include <stdexcept>

#include "settings/settings.h"
#include "transcribe/internal/engine_settings.h"

namespace {

using namespace kavel;

TEST(EngineSettings, ReadFromTheSettingsStateAndNoneWhenPoisoned) {
  AppSettings settings = default_settings();
  settings.language = "de";
  settings.inference_engine = "cloud";
  settings.gpu_acceleration = true;
  settings.transcription_quality = "fast";
  settings.translation_mode = true;
  settings.whisper_mode = false;
  settings.whisper_sensitivity = 2.5f;
  settings.custom_dictionary = {{"d1", "kube", "Kubernetes"}, {"d2", "pg", " PostgreSQL "}};
  SettingsState& state = register_settings_state(default_settings());  // once per process
  **state.settings.lock() = settings;

  const auto read = read_engine_settings();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->language, "de");
  EXPECT_EQ(read->inference_engine, "cloud");
  EXPECT_TRUE(read->gpu_acceleration);
  EXPECT_EQ(read->transcription_quality, "fast");
  EXPECT_TRUE(read->translation_mode);
  EXPECT_FALSE(read->whisper_mode);
  EXPECT_FLOAT_EQ(read->whisper_sensitivity, 2.5f);
  EXPECT_EQ(read->dictionary_targets, (std::vector<std::string>{"Kubernetes", " PostgreSQL "}));

  try {
    auto guard = state.settings.lock();
    throw std::runtime_error("setter failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(read_engine_settings().has_value());
  state.settings.clear_poison();

  set_engine_settings_reader([] { return std::optional<EngineSettings>(); });
  EXPECT_FALSE(read_engine_settings().has_value());
  set_engine_settings_reader({});
  EXPECT_TRUE(read_engine_settings().has_value());
  **state.settings.lock() = default_settings();  // the state stays registered for later tests
}

}  // namespace
