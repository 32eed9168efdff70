// The credential store on Linux: the Secret Service (GNOME Keyring, KWallet ...) through
// libsecret, in the user's default collection.
#include "platform/credentials.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace kavel::platform {
namespace {

// One item per service and user name; the schema name keeps our items apart from other
// programs' items that happen to use the same attribute names.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "com.kavel.app.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &schema;
}

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

CredentialError failed(GError* raw) {
  ErrorPtr error(raw);
  return {CredentialErrorKind::Failed,
          std::string("Secret Service: ") + (error && error->message ? error->message : "unknown error")};
}

CredentialError not_found() {
  return {CredentialErrorKind::NotFound, "No matching entry found in the credential store"};
}

}  // namespace

std::expected<void, CredentialError> store_credential(std::string_view service, std::string_view user_name,
                                                      std::string_view secret) {
  const std::string service_text(service), user_text(user_name);
  const std::string label = user_text + "." + service_text;
  // The binary form keeps every byte of the secret, an embedded NUL included.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;
  const gboolean stored = secret_password_store_binary_sync(
      credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &error, "service",
      service_text.c_str(), "username", user_text.c_str(), nullptr);
  if (!stored || error != nullptr) return std::unexpected(failed(error));
  return {};
}

std::expected<std::string, CredentialError> read_credential(std::string_view service, std::string_view user_name) {
  const std::string service_text(service), user_text(user_name);
  GError* error = nullptr;
  ValuePtr value(secret_password_lookup_binary_sync(credential_schema(), nullptr, &error, "service",
                                                    service_text.c_str(), "username", user_text.c_str(),
                                                    nullptr));
  if (error != nullptr) return std::unexpected(failed(error));
  if (!value) return std::unexpected(not_found());
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::string(bytes, length);
}

std::expected<void, CredentialError> delete_credential(std::string_view service, std::string_view user_name) {
  const std::string service_text(service), user_text(user_name);
  GError* error = nullptr;
  const gboolean removed = secret_password_clear_sync(credential_schema(), nullptr, &error, "service",
                                                      service_text.c_str(), "username", user_text.c_str(),
                                                      nullptr);
  if (error != nullptr) return std::unexpected(failed(error));
  if (!removed) return std::unexpected(not_found());
  return {};
}

}  // namespace kavel::platform
