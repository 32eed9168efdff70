#pragma once
// SHA-256 and secure random bytes on OpenSSL. Failures (which OpenSSL reports only on resource
// exhaustion or a broken random source) are error values, never silently wrong output.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace kavel {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Streamed SHA-256: update() any number of times, then finish() once.
class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void update(std::span<const std::uint8_t> data);
  void update(std::string_view data);
  // The digest of everything passed to update(); an OpenSSL failure anywhere, or a second
  // finish(), gives an error.
  std::expected<Sha256Digest, std::string> finish();

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
  std::string error_;
};

std::expected<Sha256Digest, std::string> sha256(std::span<const std::uint8_t> data);
std::expected<Sha256Digest, std::string> sha256(std::string_view data);

// Whether the two texts are equal, comparing every byte of equal-length texts whatever their
// content (OpenSSL's CRYPTO_memcmp), so the time taken does not tell how much of a secret matched.
bool constant_time_equal(std::string_view a, std::string_view b);

// Bytes from OpenSSL's cryptographically secure generator.
std::expected<void, std::string> fill_random_bytes(std::span<std::uint8_t> out);
std::expected<std::vector<std::uint8_t>, std::string> random_bytes(std::size_t count);

}  // namespace kavel
