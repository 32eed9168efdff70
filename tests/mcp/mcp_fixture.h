#pragma once
// A scratch configuration folder behind the fake platform, with a history file to read and the
// MCP token in the fake credential store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json.h"
#include "history/history.h"
#include "loopback.h"
#include "mcp/internal/token.h"
#include "mcp/mcp.h"
#include "platform/fake/control.h"
#include "secrets/secrets.h"
#include "settings/settings.h"

namespace kavel::testing {

inline constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class McpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::reset_all();
    reset_unsaved_mcp_token();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::path(::testing::TempDir()) /
            ("kavel-mcp-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(config_dir());
    platform::fake::set_app_config_dir(config_dir());
  }

  void TearDown() override {
    std::filesystem::remove_all(root_);
    reset_unsaved_mcp_token();
    platform::fake::reset_all();
  }

  std::filesystem::path config_dir() const { return root_ / "com.kavel.app"; }

  void write_history(const std::vector<HistoryEntry>& entries) const {
    std::ofstream(config_dir() / "history.json") << to_json_pretty(history_json(entries));
  }

  static void store_token(std::string_view token = kToken) {
    platform::fake::put_credential(kCredentialService, kMcpTokenUserName, token);
  }
  static std::optional<std::string> stored_token() {
    return platform::fake::stored_credential(kCredentialService, kMcpTokenUserName);
  }

  static HistoryEntry entry(std::string id, std::string text, std::uint64_t duration_ms = 1000) {
    return {std::move(id), std::move(text), 1700000000123, "22:13 UTC", duration_ms, "ggml-base.en-q5_1.bin", 120, 3};
  }

  std::filesystem::path root_;
};

// A running server on a free loopback port, with the token in the store.
class McpServerFixture : public McpFixture {
 protected:
  void SetUp() override {
    McpFixture::SetUp();
    store_token();
    port_ = free_loopback_port();
    ASSERT_TRUE(start_mcp_server(port_));
  }
  void TearDown() override {
    stop_mcp_server();
    McpFixture::TearDown();
  }

  std::uint16_t port_ = 0;
};

// The process-wide settings state, registered once for the whole test program.
inline SettingsState& registered_settings() {
  static SettingsState& state = register_settings_state(default_settings());
  return state;
}

template <class Change>
void change_registered_settings(Change&& change) {
  auto guard = registered_settings().settings.lock();
  change(**guard);
}

}  // namespace kavel::testing
