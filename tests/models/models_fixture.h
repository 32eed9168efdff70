#pragma once
// Shared set-up of the model tests: a fresh models folder under a temporary APPDATA, the fake hub
// named by KAVEL_MODEL_HUB_URL, and the progress events read back as JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_paths/model_paths.h"
#include "models/internal/download.h"
#include "platform/fake/control.h"
#include "settings/settings.h"
#include "support/env_guard.h"
#include "support/events.h"
#include "support/eventually.h"
#include "support/fake_model_hub.h"

namespace kavel::test_support {

inline std::string patterned_bytes(std::size_t size, unsigned seed = 7) {
  std::string out(size, '\0');
  std::uint32_t state = seed;
  for (auto& byte : out) {
    state = state * 1664525U + 1013904223U;
    byte = static_cast<char>(state >> 24);
  }
  return out;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::reset_all();
    root_ = std::filesystem::temp_directory_path() /
            fmt::format("kavel-models-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    platform::fake::set_appdata_dir(root_);
    env_.set("KAVEL_MODEL_HUB_URL", hub_.base_url());
    folder_ = models_dir();
  }

  void TearDown() override { std::filesystem::remove_all(root_); }

  std::vector<nlohmann::json> progress_events() const { return events_named(kModelDownloadProgressEvent); }

  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& event : progress_events()) out.push_back(event["status"]);
    return out;
  }

  static bool registered(const std::string& model_id) { return lock_active_downloads()->contains(model_id); }

  // The worker has left the registry and then sent the event that ends its download.
  bool download_ended(const std::string& model_id) const {
    if (registered(model_id)) return false;
    const auto events = progress_events();
    const auto last = std::find_if(events.rbegin(), events.rend(), [&](const auto& e) { return e["model_id"] == model_id; });
    return last != events.rend() && (*last)["status"] != "downloading" && (*last)["status"] != "verifying";
  }

  FakeModelHub hub_;
  EnvGuard env_;
  std::filesystem::path root_;
  std::filesystem::path folder_;
};

}  // namespace kavel::test_support
