// The main thread's queue of the GTK shell when no loop runs: a refused task comes back whole, so
// its caller can run it elsewhere or release what it holds.
#include <gtest/gtest.h>

#include <memory>

#include "platform/linux/gtk_shell.h"

namespace kavel::platform::linux_layer {
namespace {

TEST(LinuxMainQueue, ARefusedTaskIsHandedBackWithWhatItHolds) {
  ASSERT_FALSE(shell_running());
  auto held = std::make_shared<int>(0);
  auto posted = post_to_main([held] { ++*held; });

  ASSERT_FALSE(posted);
  // The task still owns its capture: nothing was destroyed along with the refusal.
  EXPECT_EQ(held.use_count(), 2);
  std::move(posted.error())();
  EXPECT_EQ(*held, 1);
}

}  // namespace
}  // namespace kavel::platform::linux_layer
