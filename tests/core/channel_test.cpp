#include "core/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Channel, DeliversInSendingOrderFromManySendersAndEndsWhenTheyAreGone) {
  auto [sender, receiver] = kavel::make_channel<int>();
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([s = sender, p] {
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(s.send(p * 1000 + i));
    });
  }
  { auto dropped = std::move(sender); }
  std::vector<int> last(4, -1);
  int count = 0;
  while (auto value = receiver.recv()) {
    const int p = *value / 1000;
    EXPECT_GT(*value % 1000, last[p]);  // each sender's values arrive in its order
    last[p] = *value % 1000;
    ++count;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(count, 400);
}

TEST(Channel, SendingFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = kavel::make_channel<int>();
  ASSERT_TRUE(sender.send(1));
  { auto dropped = std::move(receiver); }
  EXPECT_EQ(sender.send(2).error(), "sending on a closed channel");
}

TEST(Channel, BoundedTrySendRefusesWhenFullOrClosedWithoutWaiting) {
  auto [sender, receiver] = kavel::make_bounded_channel<int>(2);
  EXPECT_TRUE(sender.try_send(1).has_value());
  EXPECT_TRUE(sender.try_send(2).has_value());
  EXPECT_EQ(sender.try_send(3).error(), kavel::TrySendError::Full);
  EXPECT_EQ(receiver.recv(), 1);
  EXPECT_TRUE(sender.try_send(4).has_value());
  { auto dropped = std::move(receiver); }
  EXPECT_EQ(sender.try_send(5).error(), kavel::TrySendError::Closed);
}

}  // namespace
