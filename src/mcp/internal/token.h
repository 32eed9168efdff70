#pragma once
// The MCP bearer token: kept in the credential store under "kavel_mcp_bearer_token" and held in
// memory once read, so that a request costs no store round trip; saving a token (regenerating it)
// replaces the one held, so it is in force from the next request on. mcp_token.txt beside
// settings.json is a second source that is only ever read, and read again on every use.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kavel {

// The current token: the one held in memory, else the credential store's, else mcp_token.txt's
// (each trimmed of White_Space, empty counts as none), else a new one that is saved. Fails only
// when the system's random source fails.
std::expected<std::string, std::string> load_or_create_mcp_token();

// 64 lowercase hexadecimal digits of 32 secure random bytes.
std::expected<std::string, std::string> generate_mcp_token();

// Stores the token in the credential store and makes it the one in force. When the store
// refuses, the token is still kept in memory (replacing the earlier one) so that the token a user
// was shown keeps working until a save succeeds; a warning is logged once per unsaved token,
// never with the token.
void save_mcp_token(const std::string& token);

// mcp_token.txt in the application configuration folder; none when the folder is unknown.
std::optional<std::filesystem::path> mcp_token_file_path();

// Forgets the token held in memory, so the next load reads the store again (tests).
void reset_unsaved_mcp_token();

}  // namespace kavel
