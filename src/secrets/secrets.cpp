#include "secrets/secrets.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <cstdint>
#include <optional>

#include "core/unicode.h"

namespace kavel {
namespace {

// UTF-16 length of valid UTF-8 text; none for invalid text.
std::optional<std::size_t> utf16_length(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  std::size_t units = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return std::nullopt;
    units += U16_LENGTH(c);
  }
  return units;
}

CredentialError refused(std::string message) { return {CredentialErrorKind::Failed, std::move(message)}; }

}  // namespace

std::expected<CredentialEntry, std::string> credential_entry(std::string_view user_name) {
  const auto units = utf16_length(user_name);
  if (!units) return std::unexpected("The credential user name is not valid UTF-8");
  if (*units > kMaxCredentialUserNameUnits) {
    return std::unexpected(fmt::format("The credential user name is longer than the store's limit of {} characters",
                                       kMaxCredentialUserNameUnits));
  }
  return CredentialEntry{std::string(kCredentialService), std::string(user_name)};
}

std::string cloud_api_key_user_name(std::string_view provider) {
  return "kavel_" + to_lower(provider) + "_api_key";
}

std::expected<void, CredentialError> store_secret(const CredentialEntry& entry, std::string_view secret) {
  const auto units = utf16_length(secret);
  if (!units) return std::unexpected(refused("The secret is not valid UTF-8"));
  if (*units > kMaxCredentialSecretUnits) {
    return std::unexpected(refused(fmt::format("The secret is longer than the store's limit of {} bytes as UTF-16",
                                               2 * kMaxCredentialSecretUnits)));
  }
  return platform::store_credential(entry.service, entry.user_name, secret);
}

std::expected<std::string, CredentialError> read_secret(const CredentialEntry& entry) {
  auto secret = platform::read_credential(entry.service, entry.user_name);
  // Another program may have written the item; callers rely on UTF-8 text.
  if (secret && !utf16_length(*secret)) return std::unexpected(refused("The stored secret is not valid UTF-8"));
  return secret;
}

std::expected<void, CredentialError> delete_credential(const CredentialEntry& entry) {
  return platform::delete_credential(entry.service, entry.user_name);
}

}  // namespace kavel
