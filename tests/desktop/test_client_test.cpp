// The test client itself, so a failure elsewhere is not mistaken for a broken client: it comes up
// as the focused active window, reports its text, and owns and reads the clipboard byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/test_client_driver.h"

namespace {

using kavel::test::TestClient;

TEST(TestClient, ComesUpFocusedAndKeepsItsText) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  TestClient client;
  ASSERT_TRUE(client.started());
  EXPECT_EQ(client.text(), "");
  ASSERT_TRUE(client.set_text("line one\nGr\xC3\xBC\xC3\x9F" "e\t\xF0\x9F\x91\x8D"));
  EXPECT_EQ(client.wait_text("line one\nGr\xC3\xBC\xC3\x9F" "e\t\xF0\x9F\x91\x8D").text,
            "line one\nGr\xC3\xBC\xC3\x9F" "e\t\xF0\x9F\x91\x8D");
  auto missed = client.wait_text("never", std::chrono::milliseconds(200));
  EXPECT_FALSE(missed.matched_at);
  EXPECT_TRUE(client.keys().empty());
}

TEST(TestClient, OwnsTheClipboardWithExactBytesOfEveryTarget) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  TestClient owner;
  ASSERT_TRUE(owner.started());
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  ASSERT_TRUE(owner.own_clipboard({{"image/png", png}, {"text/plain;charset=utf-8", "caf\xC3\xA9"}}));

  TestClient reader;
  ASSERT_TRUE(reader.started());
  auto board = reader.clipboard();
  EXPECT_NE(std::find(board.targets.begin(), board.targets.end(), "TARGETS"), board.targets.end());
  kavel::test::ClipboardOffer expected{{"image/png", png}, {"text/plain;charset=utf-8", "caf\xC3\xA9"}};
  EXPECT_EQ(board.items, expected);
}

}  // namespace
