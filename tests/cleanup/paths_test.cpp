#include "cleanup/internal/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kCallouts[] = {
    {"note callout: check the logs", "> [!NOTE]\n> check the logs"},
    {"> callout tip use it", "> [!TIP]\n> use it"},
    {"It failed. warning alert do not retry", "It failed.\n\n> [!WARNING]\n> do not retry"},
    {"first line\nNOTE callout keep it", "first line\n\n\n> [!NOTE]\n> keep it"},
    {"take note of this", "take note of this"},
};

TEST(PathsAndNetworks, WritesCallouts) { kavel::test::expect_rewrites(kavel::format_paths_and_networks, kCallouts); }

const StageCase kNetworkAddresses[] = {
    {"one nine two dot one six eight dot one dot ten", "192.168.1.10"},
    {"ten dot zero dot zero dot one", "10.0.0.1"},
    {"one oh one dot 2 dot twenty dot 255", "101.2.20.255"},
    // An octet that does not parse leaves the whole phrase as spoken.
    {"two five six dot one dot one dot one", "two five six dot one dot one dot one"},
    {"at one two dot three dot four dot five", "at one two dot three dot four dot five"},
    {"192.168.1.10 colon 8080", "192.168.1.10:8080"},
    {"10.0.0.0 slash 8", "10.0.0.0/8"},
    {"10.0.0.0 Slash 8", "10.0.0.0 Slash 8"},
};

TEST(PathsAndNetworks, WritesNetworkAddresses) {
  kavel::test::expect_rewrites(kavel::format_paths_and_networks, kNetworkAddresses);
}

const StageCase kPaths[] = {
    {"percent app data percent", "%APPDATA%"},
    {"percent My Var percent", "%MY_VAR%"},
    {"percent app data percent slash roaming", "%APPDATA%\\roaming"},
    {"c colon backslash users backslash me backslash documents", "C:\\users\\me\\documents"},
    {"slash etc slash nginx slash sites", "/etc/nginx/sites"},
    {"tilde slash dot config", "~/.config"},
    {"tilde slash projects", "~/projects"},
    {"dot dot slash src", "../src"},
    {"dot slash run dot sh", "./run.sh"},
    {"report dot txt", "report dot txt"},
    // Ten segments are joined; the rest stay spoken.
    {"slash etc slash a slash b slash c slash d slash e slash f slash g slash h slash i slash j slash k slash l",
     "/etc/a/b/c/d/e/f/g/h/i/j slash k slash l"},
};

TEST(PathsAndNetworks, WritesPaths) { kavel::test::expect_rewrites(kavel::format_paths_and_networks, kPaths); }

TEST(ParseSpokenOctet, ReadsWrittenAndSpokenOctets) {
  const struct {
    const char* text;
    std::optional<int> expected;
  } cases[] = {
      {"192", 192},
      {" +7 ", 7},
      {"255", 255},
      {"256", std::nullopt},
      {"Twelve", 12},
      {"twenty", 20},
      {"oh", 0},
      {"one oh one", 101},
      {"2 5 5", 255},
      {"two five six", std::nullopt},
      {"one two three four", std::nullopt},
      {"twenty one", std::nullopt},
      {"", std::nullopt},
      {"\u0661\u0662", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto octet = kavel::parse_spoken_octet(c.text);
    EXPECT_EQ(octet ? std::optional<int>(*octet) : std::nullopt, c.expected);
  }
}

}  // namespace
