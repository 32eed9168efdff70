#pragma once
// A scratch configuration folder behind the fake platform, the registered SettingsState the
// commands run on, and helpers to call commands and read what they saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "platform/fake/control.h"
#include "core/command.h"
#include "settings/internal/commands.h"
#include "settings/internal/settings_json.h"
#include "settings/settings.h"
#include "support/files.h"

namespace kavel::test {

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::reset_all();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::path(::testing::TempDir()) /
            sanitized("kavel-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    platform::fake::set_app_config_dir(config_dir());
  }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
    platform::fake::reset_all();
  }

  static std::string sanitized(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
  }

  std::filesystem::path config_dir() const { return root_ / "config" / "com.kavel.app"; }
  std::filesystem::path settings_file() const { return config_dir() / "settings.json"; }
  void break_config_dir() { platform::fake::set_app_config_dir(std::unexpected("no roaming folder")); }

  CommandResult call(SettingsCommand command, std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    const IpcPayload payload{std::move(args)};
    return command(state_, IpcArgs{name, payload});
  }
  CommandResult call(PlainCommand command, std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    const IpcPayload payload{std::move(args)};
    return command(IpcArgs{name, payload});
  }

  // Runs the command called `name` in a module's table (the one-flag switches have no function of
  // their own); a missing name fails the test.
  CommandResult call_named(std::span<const CommandSpec> table, std::string_view name,
                           nlohmann::json args = nlohmann::json::object()) {
    for (const auto& row : table) {
      if (row.name != name) continue;
      return call(row.run, name, std::move(args));
    }
    ADD_FAILURE() << "no command " << name;
    return std::unexpected("no command");
  }

  // The record in the state (read through a poisoned lock too).
  AppSettings current() {
    auto guard = state_.settings.lock();
    return clone_settings(guard ? **guard : *guard.error().get_ref());
  }

  // The record in settings.json, or nullopt when there is no readable file.
  std::optional<AppSettings> saved() const {
    if (!std::filesystem::exists(settings_file())) return std::nullopt;
    auto parsed = parse_settings(read_file_text(settings_file()));
    if (!parsed) return std::nullopt;
    return *parsed;
  }

  // Poisons a state's lock (this fixture's by default) the way a failing holder does.
  void poison_settings_lock() { poison_settings_lock(state_); }
  static void poison_settings_lock(SettingsState& state) {
    try {
      auto guard = state.settings.lock();
      throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
  }

  // The settings commands work on the process's one registered state: each test starts it again
  // from the defaults, its lock sound.
  static SettingsState& registered_state_at_defaults() {
    SettingsState& state = register_settings_state(default_settings());
    state.settings.clear_poison();
    **state.settings.lock() = default_settings();
    return state;
  }

  std::filesystem::path root_;
  SettingsState& state_ = registered_state_at_defaults();
};

inline std::vector<std::string> messages(const LogCapture& capture) {
  std::vector<std::string> out;
  for (const auto& record : capture.records()) out.push_back(record.message);
  return out;
}

inline std::optional<LogRecord> find_record(const LogCapture& capture, std::string_view message) {
  for (const auto& record : capture.records()) {
    if (record.message == message) return record;
  }
  return std::nullopt;
}

}  // namespace kavel::test
