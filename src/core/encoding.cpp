#include "core/encoding.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace kavel {
namespace {

enum class Alphabet { Standard, UrlSafe };

std::string_view alphabet_name(Alphabet alphabet) {
  return alphabet == Alphabet::Standard ? "base64" : "base64url";
}

// Sextet value of each byte in the alphabet, or -1.
std::array<std::int8_t, 256> make_sextets(Alphabet alphabet) {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  const std::string_view chars = alphabet == Alphabet::Standard
                                     ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                                     : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  for (std::size_t i = 0; i < chars.size(); ++i) table[static_cast<unsigned char>(chars[i])] = static_cast<std::int8_t>(i);
  return table;
}

int sextet(Alphabet alphabet, char c) {
  static const auto standard = make_sextets(Alphabet::Standard);
  static const auto url_safe = make_sextets(Alphabet::UrlSafe);
  return (alphabet == Alphabet::Standard ? standard : url_safe)[static_cast<unsigned char>(c)];
}

std::span<const std::uint8_t> as_bytes(std::string_view data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

std::string encode_padded(std::span<const std::uint8_t> bytes) {
  // EVP_EncodeBlock takes an int length; whole groups of three keep the chunks seamless.
  constexpr std::size_t kChunk = std::size_t{3} << 20;
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');  // + the terminator OpenSSL writes
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < bytes.size(); pos += kChunk) {
    const std::size_t length = std::min(kChunk, bytes.size() - pos);
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                        bytes.data() + pos, static_cast<int>(length)));
  }
  out.resize(written);
  return out;
}

// Checks that `text` is canonical padded base64 of the given alphabet; returns the number of
// padding characters.
std::expected<std::size_t, std::string> check_padded(std::string_view text, Alphabet alphabet) {
  const auto name = alphabet_name(alphabet);
  if (text.size() % 4 != 0) return std::unexpected(fmt::format("Invalid {} length {}", name, text.size()));
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_end = text.size() - padding;
  for (std::size_t i = 0; i < data_end; ++i) {
    if (sextet(alphabet, text[i]) >= 0) continue;
    if (text[i] == '=') return std::unexpected(fmt::format("Invalid {} padding at offset {}", name, i));
    return std::unexpected(
        fmt::format("Invalid {} byte 0x{:02x} at offset {}", name, static_cast<unsigned char>(text[i]), i));
  }
  // The bits after the last whole byte must be zero, or two texts would decode to the same bytes.
  const int unused_bits_mask = padding == 2 ? 0x0F : padding == 1 ? 0x03 : 0;
  if (padding > 0 && (sextet(alphabet, text[data_end - 1]) & unused_bits_mask) != 0) {
    return std::unexpected(fmt::format("Invalid {} trailing bits at offset {}", name, data_end - 1));
  }
  return padding;
}

std::vector<std::uint8_t> decode_checked(std::string_view text, std::size_t padding) {
  constexpr std::size_t kChunk = std::size_t{4} << 20;
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += kChunk) {
    const std::size_t length = std::min(kChunk, text.size() - pos);
    written += static_cast<std::size_t>(EVP_DecodeBlock(
        out.data() + written, reinterpret_cast<const unsigned char*>(text.data() + pos), static_cast<int>(length)));
  }
  // OpenSSL counts padding as zero bytes.
  out.resize(written - padding);
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text, Alphabet alphabet) {
  auto padding = check_padded(text, alphabet);
  if (!padding) return std::unexpected(padding.error());
  return decode_checked(text, *padding);
}

}  // namespace

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string to_hex(std::string_view bytes) { return to_hex(as_bytes(bytes)); }

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode_padded(bytes); }
std::string base64_encode(std::string_view bytes) { return encode_padded(as_bytes(bytes)); }

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  return decode(text, Alphabet::Standard);
}

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
  std::string text = encode_padded(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

std::string base64url_encode(std::string_view bytes) { return base64url_encode(as_bytes(bytes)); }

std::expected<std::vector<std::uint8_t>, std::string> base64url_decode(std::string_view text) {
  // Unpadded text leaves 2 or 3 characters in its last group, never 1.
  if (text.size() % 4 == 1) return std::unexpected(fmt::format("Invalid base64url length {}", text.size()));
  std::string padded(text);
  padded.append((4 - text.size() % 4) % 4, '=');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (sextet(Alphabet::UrlSafe, text[i]) < 0) {
      return std::unexpected(
          fmt::format("Invalid base64url byte 0x{:02x} at offset {}", static_cast<unsigned char>(text[i]), i));
    }
  }
  auto padding = check_padded(padded, Alphabet::UrlSafe);
  if (!padding) return std::unexpected(padding.error());
  std::replace(padded.begin(), padded.end(), '-', '+');
  std::replace(padded.begin(), padded.end(), '_', '/');
  return decode_checked(padded, *padding);
}

}  // namespace kavel
