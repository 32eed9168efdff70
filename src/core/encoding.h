#pragma once
// Byte-to-text encodings: lower-case hexadecimal, base64 (standard alphabet, padded) and
// base64url (URL-safe alphabet, unpadded, RFC 4648). Decoders accept only the canonical form
// and say what is wrong.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

std::string to_hex(std::span<const std::uint8_t> bytes);
std::string to_hex(std::string_view bytes);

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

std::string base64url_encode(std::span<const std::uint8_t> bytes);
std::string base64url_encode(std::string_view bytes);
std::expected<std::vector<std::uint8_t>, std::string> base64url_decode(std::string_view text);

}  // namespace kavel
