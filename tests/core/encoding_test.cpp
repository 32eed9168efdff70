#include "core/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crypto.h"

namespace {

TEST(Hex, LowerCaseTwoDigitsPerByte) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(kavel::to_hex(bytes), "000fa0ff");
  EXPECT_EQ(kavel::to_hex(std::string_view("\x01\xAB", 2)), "01ab");
  EXPECT_EQ(kavel::to_hex(std::string_view()), "");
}

struct Base64Case {
  std::string bytes;
  std::string standard;
  std::string url;
};

// RFC 4648 test vectors plus bytes that hit the two alphabet differences.
const std::vector<Base64Case> kBase64Cases = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {std::string("\xFB\xFF\xBF\x00", 4), "+/+/AA==", "-_-_AA"},
};

std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Base64, EncodesAndDecodesBothAlphabets) {
  for (const auto& c : kBase64Cases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(kavel::base64_encode(c.bytes), c.standard);
    EXPECT_EQ(kavel::base64url_encode(c.bytes), c.url);
    const auto standard = kavel::base64_decode(c.standard);
    const auto url = kavel::base64url_decode(c.url);
    ASSERT_TRUE(standard) << standard.error();
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(as_string(*standard), c.bytes);
    EXPECT_EQ(as_string(*url), c.bytes);
  }
}

TEST(Base64, UrlEncodingLengthsFollowTheRemainder) {
  for (std::size_t n : {0u, 1u, 2u, 3u, 32u}) {
    const auto bytes = kavel::random_bytes(n);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(kavel::base64url_encode(*bytes).size(), n / 3 * 4 + (n % 3 == 0 ? 0 : n % 3 + 1));
  }
}

struct BadInput {
  std::string text;
  bool url;
  std::string error;
};

TEST(Base64, RefusesNonCanonicalTextWithAClearReason) {
  const std::vector<BadInput> cases = {
      {"Zm9", false, "Invalid base64 length 3"},
      {"Zm9v\n", false, "Invalid base64 length 5"},
      {"Zm-v", false, "Invalid base64 byte 0x2d at offset 2"},
      {"Z=9v", false, "Invalid base64 padding at offset 1"},
      {"Zg=A", false, "Invalid base64 padding at offset 2"},
      {"====", false, "Invalid base64 padding at offset 0"},
      {"Zh==", false, "Invalid base64 trailing bits at offset 1"},
      {"Zm9=", false, "Invalid base64 trailing bits at offset 2"},
      {"Zm9vY", true, "Invalid base64url length 5"},
      {"Zm+v", true, "Invalid base64url byte 0x2b at offset 2"},
      {"Zg==", true, "Invalid base64url byte 0x3d at offset 2"},
      {"Zh", true, "Invalid base64url trailing bits at offset 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = c.url ? kavel::base64url_decode(c.text) : kavel::base64_decode(c.text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), c.error);
  }
}

}  // namespace
