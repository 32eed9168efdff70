#pragma once
// The MCP bearer token: kept in the credential store under "kavel_mcp_bearer_token", read again
// on every request so that a regenerated token is in force at once. mcp_token.txt beside
// settings.json is a second source that is only ever read.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kavel {

// The current token: the credential store's, else mcp_token.txt's (each trimmed of White_Space,
// empty counts as none), else the token made earlier that the store could not keep, else a new
// one that is saved. Fails only when the system's random source fails.
std::expected<std::string, std::string> load_or_create_mcp_token();

// 64 lowercase hexadecimal digits of 32 secure random bytes.
std::expected<std::string, std::string> generate_mcp_token();

// Stores the token in the credential store. When the store refuses, the token is kept in memory
// (replacing any earlier unsaved one) so that the token a user was shown keeps working until a
// save succeeds; a warning is logged once per unsaved token, never with the token.
void save_mcp_token(const std::string& token);

// mcp_token.txt in the application configuration folder; none when the folder is unknown.
std::optional<std::filesystem::path> mcp_token_file_path();

// Forgets the unsaved token (tests).
void reset_unsaved_mcp_token();

}  // namespace kavel
