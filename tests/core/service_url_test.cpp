// Service address overrides: honoured only for loopback addresses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/log.h"
#include "core/service_url.h"

namespace {

using kavel::is_loopback_url;
using kavel::service_base_url;

TEST(ServiceUrl, OnlyLoopbackHttpAddressesCount) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8080", true},
      {"https://127.10.20.30/base/", true},
      {"http://localhost:1234", true},
      {"http://[::1]:9000/x", true},
      {"http://128.0.0.1", false},
      {"http://127.0.0.1.example.com", false},
      {"http://localhost.example.com", false},
      {"http://example.com/127.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"http://user:secret@127.0.0.1", false},
      {"http://127.0.0.256", false},
      {"http://0x7f.0.0.1", true},  // the same address in another notation
      {"not a url", false},
      {"", false},
  };
  for (const auto& [url, loopback] : cases) EXPECT_EQ(is_loopback_url(url), loopback) << url;
}

TEST(ServiceUrl, OverrideReplacesTheDefaultOnlyWhenLoopback) {
  constexpr const char* kVariable = "KAVEL_SERVICE_URL_TEST";
  const std::string fallback = "https://api.example.com";
  ::unsetenv(kVariable);
  EXPECT_EQ(service_base_url(kVariable, fallback), fallback);
  ::setenv(kVariable, "", 1);
  EXPECT_EQ(service_base_url(kVariable, fallback), fallback);
  ::setenv(kVariable, "http://127.0.0.1:5000//", 1);
  EXPECT_EQ(service_base_url(kVariable, fallback), "http://127.0.0.1:5000");

  kavel::LogCapture logs;
  ::setenv(kVariable, "https://evil.example.net/collect", 1);
  EXPECT_EQ(service_base_url(kVariable, fallback), fallback);
  EXPECT_TRUE(logs.contains_text(kVariable));
  EXPECT_FALSE(logs.contains_text("evil.example.net"));
  ::unsetenv(kVariable);
}

}  // namespace
