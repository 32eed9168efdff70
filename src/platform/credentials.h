#pragma once
// The per-user credential store: secrets kept under a service name and a user name, persisted
// across log-ons. Callers go through the secrets module's credential entries, which also
// apply the store's size limits the same way on every platform.
#include <expected>
#include <string>
#include <string_view>

namespace kavel::platform {

enum class CredentialErrorKind {
  NotFound,  // nothing is stored under that service and user name
  Failed,    // the store refused the request or could not be reached
};

struct CredentialError {
  CredentialErrorKind kind;
  std::string message;
};

// Creates or replaces the secret stored under service and user_name.
std::expected<void, CredentialError> store_credential(std::string_view service, std::string_view user_name,
                                                      std::string_view secret);

// The stored secret, or NotFound.
std::expected<std::string, CredentialError> read_credential(std::string_view service, std::string_view user_name);

// Removes the stored secret; NotFound when there was none.
std::expected<void, CredentialError> delete_credential(std::string_view service, std::string_view user_name);

}  // namespace kavel::platform
