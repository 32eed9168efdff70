#include <gtest/gtest.h>

#include <string>

#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kTechTerms[] = {
    {"c plus plus", "C++"},
    {"c ++11", "C++11"},
    {"c ++", "c ++"},
    {"see sharp and f sharp", "C# and F#"},
    {"type script and java script", "TypeScript and JavaScript"},
    {"post gres", "PostgreSQL"},
    {"node js and next.js", "Node.js and Next.js"},
    {"kubernetes, kube net es and kuber netes", "Kubernetes, Kubernetes and Kubernetes"},
    {"k eight s", "k8s"},
    {"visual studio code or v s code", "VS Code or VS Code"},
    {"gql or graph ql", "GraphQL or GraphQL"},
    {"the a p i and the sdk", "the API and the SDK"},
    {"h t t p s", "HTTPS"},
    {"https", "HTTPS"},
    {"http://x", "HTTP://x"},
    {"the ci cd pipeline", "the CI/CD pipeline"},
    {"an s three bucket on e c two", "an S3 bucket on EC2"},
};

TEST(TechJargon, WritesTechnicalNames) { kavel::test::expect_rewrites(kavel::apply_tech_jargon, kTechTerms); }

const StageCase kAcronyms[] = {
    {"Fyi", "FYI"},
    {"f y i", "FYI"},
    {"tldr: read this", "TL;DR: read this"},
    {"too long didnt read", "TL;DR:"},
    {"price to earnings ratio", "P/E ratio"},
    {"price to earnings", "P/E ratio"},
    {"one on one and 1 on 1", "1:1 and 1:1"},
    {"k p i s and d m s", "KPIs and DMs"},
    {"the kpi", "the KPI"},
    {"year over year", "YoY"},
    {"a m a", "AMA"},
};

TEST(ConversationalAcronyms, WritesAbbreviations) {
  kavel::test::expect_rewrites(kavel::apply_conversational_acronyms, kAcronyms);
}

// Ordinary words are not taken for a half-spelled abbreviation, and a letter right after an
// apostrophe starts no abbreviation.
const StageCase kOrdinaryWords[] = {
    {"I am a teacher", "I am a teacher"},
    {"a ma and pa shop", "a ma and pa shop"},
    {"it's three", "it's three"},
    {"it\u2019s three", "it\u2019s three"},
    {"a pi", "a pi"},
};

TEST(TechJargonAndAcronyms, LeaveOrdinaryWordsAlone) {
  const auto both = [](std::string text) {
    return kavel::apply_conversational_acronyms(kavel::apply_tech_jargon(std::move(text)));
  };
  kavel::test::expect_rewrites(both, kOrdinaryWords);
}

}  // namespace
