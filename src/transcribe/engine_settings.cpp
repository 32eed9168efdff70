#include "transcribe/engine_settings.h"

#include <memory>
#include <mutex>

namespace kavel {

namespace {

std::mutex g_reader_mutex;
std::shared_ptr<const EngineSettingsReader> g_reader;  // guarded by g_reader_mutex

}  // namespace

void set_engine_settings_reader(EngineSettingsReader reader) {
  auto shared = reader ? std::make_shared<const EngineSettingsReader>(std::move(reader)) : nullptr;
  std::lock_guard lock(g_reader_mutex);
  g_reader = std::move(shared);
}

std::optional<EngineSettings> read_engine_settings() {
  std::shared_ptr<const EngineSettingsReader> reader;
  {
    std::lock_guard lock(g_reader_mutex);
    reader = g_reader;
  }
  if (!reader) return std::nullopt;
  return (*reader)();
}

}  // namespace kavel
