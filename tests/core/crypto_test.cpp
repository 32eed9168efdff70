#include "core/crypto.h"
#include "core/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string hex_of(const std::expected<kavel::Sha256Digest, std::string>& digest) {
  EXPECT_TRUE(digest.has_value()) << digest.error();
  return digest ? kavel::to_hex(*digest) : "";
}

struct DigestCase {
  std::string input;
  std::string hex;
};

// FIPS 180-4 example messages.
const std::vector<DigestCase> kDigestCases = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, OneShotAndStreamedGiveTheKnownDigests) {
  for (const auto& c : kDigestCases) {
    SCOPED_TRACE(c.input.substr(0, 16));
    EXPECT_EQ(hex_of(kavel::sha256(c.input)), c.hex);
    // Uneven pieces, including empty ones, must not change the digest.
    kavel::Sha256 hasher;
    std::size_t pos = 0;
    for (std::size_t step = 0; pos < c.input.size(); step = (step * 7 + 3) % 1000) {
      const auto piece = std::string_view(c.input).substr(pos, step);
      hasher.update(piece);
      pos += piece.size();
    }
    hasher.update(std::string_view());
    EXPECT_EQ(hex_of(hasher.finish()), c.hex);
  }
}

TEST(Sha256, FinishingTwiceIsAnErrorNotAWrongDigest) {
  kavel::Sha256 hasher;
  hasher.update("abc");
  ASSERT_TRUE(hasher.finish().has_value());
  hasher.update("more");
  EXPECT_FALSE(hasher.finish().has_value());
}

TEST(RandomBytes, FillsTheRequestedLengthWithFreshBytes) {
  const auto first = kavel::random_bytes(32);
  const auto second = kavel::random_bytes(32);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 32u);
  EXPECT_NE(*first, *second);
  const auto none = kavel::random_bytes(0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(ConstantTimeEqual, NeedsEqualLengthAndBytes) {
  EXPECT_TRUE(kavel::constant_time_equal("abc", "abc"));
  EXPECT_TRUE(kavel::constant_time_equal("", ""));
  EXPECT_FALSE(kavel::constant_time_equal("abd", "abc"));
  EXPECT_FALSE(kavel::constant_time_equal("ab", "abc"));
  EXPECT_FALSE(kavel::constant_time_equal("abcd", "abc"));
  EXPECT_FALSE(kavel::constant_time_equal(std::string_view("ab\0", 3), "abc"));
}

}  // namespace
