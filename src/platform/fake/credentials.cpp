#include "platform/credentials.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/fake/control.h"

namespace kavel::platform {
namespace {

using Key = std::pair<std::string, std::string>;

struct FakeStore {
  std::map<Key, std::string> secrets;
  std::optional<std::string> fail_next;
  std::optional<std::string> fail_always;
};

std::mutex store_mutex;
FakeStore store;

Key key_of(std::string_view service, std::string_view user_name) {
  return {std::string(service), std::string(user_name)};
}

// The injected failure for this operation, if any; a one-shot failure is used up here.
// Call with store_mutex held.
std::optional<CredentialError> injected_failure() {
  if (store.fail_next) {
    CredentialError error{CredentialErrorKind::Failed, std::move(*store.fail_next)};
    store.fail_next.reset();
    return error;
  }
  if (store.fail_always) return CredentialError{CredentialErrorKind::Failed, *store.fail_always};
  return std::nullopt;
}

CredentialError not_found() {
  return {CredentialErrorKind::NotFound, "No matching entry found in the credential store"};
}

}  // namespace

std::expected<void, CredentialError> store_credential(std::string_view service, std::string_view user_name,
                                                      std::string_view secret) {
  std::lock_guard lock(store_mutex);
  if (auto failure = injected_failure()) return std::unexpected(std::move(*failure));
  store.secrets[key_of(service, user_name)] = std::string(secret);
  return {};
}

std::expected<std::string, CredentialError> read_credential(std::string_view service, std::string_view user_name) {
  std::lock_guard lock(store_mutex);
  if (auto failure = injected_failure()) return std::unexpected(std::move(*failure));
  auto it = store.secrets.find(key_of(service, user_name));
  if (it == store.secrets.end()) return std::unexpected(not_found());
  return it->second;
}

std::expected<void, CredentialError> delete_credential(std::string_view service, std::string_view user_name) {
  std::lock_guard lock(store_mutex);
  if (auto failure = injected_failure()) return std::unexpected(std::move(*failure));
  if (store.secrets.erase(key_of(service, user_name)) == 0) return std::unexpected(not_found());
  return {};
}

namespace fake {

void reset_credentials() {
  std::lock_guard lock(store_mutex);
  store = FakeStore{};
}

void fail_next_credential_operation(std::string error) {
  std::lock_guard lock(store_mutex);
  store.fail_next = std::move(error);
}

void fail_credential_operations(std::optional<std::string> error) {
  std::lock_guard lock(store_mutex);
  store.fail_always = std::move(error);
}

void put_credential(std::string_view service, std::string_view user_name, std::string_view secret) {
  std::lock_guard lock(store_mutex);
  store.secrets[key_of(service, user_name)] = std::string(secret);
}

std::optional<std::string> stored_credential(std::string_view service, std::string_view user_name) {
  std::lock_guard lock(store_mutex);
  auto it = store.secrets.find(key_of(service, user_name));
  if (it == store.secrets.end()) return std::nullopt;
  return it->second;
}

std::size_t credential_count() {
  std::lock_guard lock(store_mutex);
  return store.secrets.size();
}

}  // namespace fake
}  // namespace kavel::platform
