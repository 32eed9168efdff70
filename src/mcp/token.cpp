#include "mcp/internal/token.h"

#include <array>
#include <cstdint>
#include <mutex>

#include "core/crypto.h"
#include "core/encoding.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/unicode.h"
#include "platform/paths.h"
#include "settings/storage.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib::mcp";

// A token the credential store refused. Without it every request would make yet another token,
// so no agent could authenticate while the store is down.
struct UnsavedToken {
  std::mutex mutex;
  std::optional<std::string> token;
};

UnsavedToken& unsaved() {
  static UnsavedToken slot;
  return slot;
}

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  const auto trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> token_from_store() {
  const auto entry = credential_entry(kMcpTokenUserName);
  if (!entry) return std::nullopt;
  auto secret = read_secret(*entry);
  if (!secret) return std::nullopt;
  return non_empty_trimmed(*secret);
}

std::optional<std::string> token_from_file() {
  const auto path = mcp_token_file_path();
  if (!path) return std::nullopt;
  auto text = read_text_file(*path);
  if (!text) return std::nullopt;
  return non_empty_trimmed(*text);
}

bool store_token(const std::string& token) {
  const auto entry = credential_entry(kMcpTokenUserName);
  return entry && store_secret(*entry, token).has_value();
}

}  // namespace

std::expected<std::string, std::string> generate_mcp_token() {
  std::array<std::uint8_t, 32> bytes{};
  if (auto filled = fill_random_bytes(bytes); !filled) return std::unexpected(filled.error());
  return to_hex(bytes);
}

void save_mcp_token(const std::string& token) {
  const bool saved = store_token(token);
  auto& slot = unsaved();
  std::lock_guard lock(slot.mutex);
  if (saved) {
    slot.token.reset();
    return;
  }
  slot.token = token;
  log_warn(kLogTarget, "The credential store did not keep the MCP token; it stays in memory until a save works");
}

std::expected<std::string, std::string> load_or_create_mcp_token() {
  if (auto stored = token_from_store()) return *stored;
  if (auto from_file = token_from_file()) return *from_file;
  {
    auto& slot = unsaved();
    std::unique_lock lock(slot.mutex);
    if (slot.token) {
      std::string token = *slot.token;
      lock.unlock();
      if (store_token(token)) {
        lock.lock();
        if (slot.token == token) slot.token.reset();
      }
      return token;
    }
  }
  auto token = generate_mcp_token();
  if (token) save_mcp_token(*token);
  return token;
}

std::optional<std::filesystem::path> mcp_token_file_path() {
  auto folder = platform::app_config_dir();
  if (!folder) return std::nullopt;
  return *folder / "mcp_token.txt";
}

void reset_unsaved_mcp_token() {
  auto& slot = unsaved();
  std::lock_guard lock(slot.mutex);
  slot.token.reset();
}

}  // namespace kavel
