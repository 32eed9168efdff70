#include <gtest/gtest.h>

#include "platform/platform.h"

TEST(PlatformLayer, UnitTestsLinkTheFakes) { EXPECT_STREQ(kavel::platform::layer_name(), "fake"); }
