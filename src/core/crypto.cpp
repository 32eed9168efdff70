#include "core/crypto.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace kavel {
namespace {

// "what: reason" with OpenSSL's reason for the latest failure of this thread.
std::string openssl_error(std::string_view what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(what);
  char reason[256];
  ERR_error_string_n(code, reason, sizeof reason);
  return fmt::format("{}: {}", what, reason);
}

// Fetched once: an explicit fetch spares OpenSSL a provider lookup on every digest.
const EVP_MD* sha256_method() {
  static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
  return method;
}

std::span<const std::uint8_t> as_bytes(std::string_view data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

}  // namespace

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_ || sha256_method() == nullptr) {
    error_ = openssl_error("SHA-256 is not available");
  } else if (EVP_DigestInit_ex2(context_.get(), sha256_method(), nullptr) != 1) {
    error_ = openssl_error("SHA-256 initialisation failed");
  }
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> data) {
  if (!error_.empty() || data.empty()) return;
  if (EVP_DigestUpdate(context_.get(), data.data(), data.size()) != 1) {
    error_ = openssl_error("SHA-256 update failed");
  }
}

void Sha256::update(std::string_view data) { update(as_bytes(data)); }

std::expected<Sha256Digest, std::string> Sha256::finish() {
  if (!error_.empty()) return std::unexpected(error_);
  Sha256Digest digest{};
  unsigned int length = 0;
  const int status = EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
  error_ = "SHA-256 digest was already finished";
  if (status != 1 || length != digest.size()) return std::unexpected(openssl_error("SHA-256 finalisation failed"));
  return digest;
}

std::expected<Sha256Digest, std::string> sha256(std::span<const std::uint8_t> data) {
  if (sha256_method() == nullptr) return std::unexpected(openssl_error("SHA-256 is not available"));
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, sha256_method(), nullptr) != 1 ||
      length != digest.size()) {
    return std::unexpected(openssl_error("SHA-256 digest failed"));
  }
  return digest;
}

std::expected<Sha256Digest, std::string> sha256(std::string_view data) { return sha256(as_bytes(data)); }

std::expected<void, std::string> fill_random_bytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t step = std::min<std::size_t>(out.size(), INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(step)) != 1) {
      return std::unexpected(openssl_error("Secure random generator failed"));
    }
    out = out.subspan(step);
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> random_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (auto filled = fill_random_bytes(bytes); !filled) return std::unexpected(filled.error());
  return bytes;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kavel
