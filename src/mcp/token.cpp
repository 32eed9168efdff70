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
#include "secrets/secrets.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib::mcp";

// The token in force, held in memory so that a request costs no credential-store read. Every save
// (a regenerated token) replaces it. It is kept even when the store refuses it, and saved again on
// its next use: otherwise every request would make yet another token, so no agent could
// authenticate while the store is down. A token from mcp_token.txt is read again on every use (a
// small file, unlike a store round trip), so an edit of the file is in force at once.
struct HeldToken {
  std::string token;
  bool unsaved = false;    // the store refused it
  bool from_file = false;  // read from mcp_token.txt while the store had none
};

struct TokenSlot {
  std::mutex mutex;  // held across store reads and writes, so two first requests never make two tokens
  std::optional<HeldToken> held;
};

TokenSlot& token_slot() {
  static TokenSlot slot;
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

// Stores the token and holds it; the lock of `slot` is held by the caller.
const std::string& hold_saved_token(TokenSlot& slot, const std::string& token) {
  const bool saved = store_token(token);
  slot.held = HeldToken{token, !saved, false};
  if (!saved) {
    log_warn(kLogTarget, "The credential store did not keep the MCP token; it stays in memory until a save works");
  }
  return slot.held->token;
}

}  // namespace

std::expected<std::string, std::string> generate_mcp_token() {
  std::array<std::uint8_t, 32> bytes{};
  if (auto filled = fill_random_bytes(bytes); !filled) return std::unexpected(filled.error());
  return to_hex(bytes);
}

void save_mcp_token(const std::string& token) {
  auto& slot = token_slot();
  std::lock_guard lock(slot.mutex);
  hold_saved_token(slot, token);
}

std::expected<std::string, std::string> load_or_create_mcp_token() {
  auto& slot = token_slot();
  std::lock_guard lock(slot.mutex);
  if (slot.held && slot.held->from_file) {
    // The store had none when it was read; the file may have changed since.
    if (auto from_file = token_from_file()) return slot.held->token = std::move(*from_file);
    slot.held.reset();
  }
  if (slot.held) {
    if (slot.held->unsaved) slot.held->unsaved = !store_token(slot.held->token);
    return slot.held->token;
  }
  if (auto stored = token_from_store()) return (slot.held = HeldToken{std::move(*stored), false, false})->token;
  if (auto from_file = token_from_file()) return (slot.held = HeldToken{std::move(*from_file), false, true})->token;
  auto token = generate_mcp_token();
  if (!token) return token;
  return hold_saved_token(slot, *token);
}

std::optional<std::filesystem::path> mcp_token_file_path() {
  auto folder = platform::app_config_dir();
  if (!folder) return std::nullopt;
  return *folder / "mcp_token.txt";
}

void reset_unsaved_mcp_token() {
  auto& slot = token_slot();
  std::lock_guard lock(slot.mutex);
  slot.held.reset();
}

}  // namespace kavel
