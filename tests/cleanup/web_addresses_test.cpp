#include <gtest/gtest.h>

#include <string>

#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kAddresses[] = {
    {"h t t p s colon slash slash example dot com", "https://example.com"},
    {"go to http // test dot org now", "go to http://test.org now"},
    {"www dot example dot com", "www.example.com"},
    {"localhost colon 8080", "localhost:8080"},
    {"mail john dot smith at gmail dot com", "mail john.smith@gmail.com"},
    {"Jane underscore Doe at Example dot ORG", "jane_doe@example.org"},
    {"first dash last at mysite dot io", "first-last@mysite.io"},
    {"see Example dot COM", "see example.com"},
    {"I met him at noon", "I met him at noon"},
    {"", ""},
};

TEST(UrlsAndEmails, JoinsSpokenAddresses) {
  kavel::test::expect_rewrites(kavel::format_urls_and_emails, kAddresses);
}

const StageCase kPaths[] = {
    {"example.com slash docs slash api", "example.com/docs/api"},
    {"https://example.com / docs", "https://example.com/docs"},
    // Five segments are joined; the rest stay spoken.
    {"example.com slash a slash b slash c slash d slash e slash f slash g", "example.com/a/b/c/d/e slash f slash g"},
};

TEST(UrlsAndEmails, JoinsUpToFivePathSegments) {
  kavel::test::expect_rewrites(kavel::format_urls_and_emails, kPaths);
}

}  // namespace
