// Technical names and business or chat abbreviations in their written form: "see plus plus"
// gives "C++", "g p u" gives "GPU", "t l d r" gives "TL;DR:".
//
// An abbreviation is recognised written as one word ("gpu") or spelled one letter at a time
// ("g p u"), never half spelled: "am a" is two ordinary words, not "AMA". No row starts right
// after an apostrophe, which ends no word ("it's three" keeps its "s").
#include <span>
#include <string_view>

#include "cleanup/numbers_util.h"
#include "cleanup/stages.h"

namespace kavel {
namespace {

struct JargonRule {
  std::string_view pattern;
  std::string_view replacement;
};

// Case-insensitive, at a word start that does not follow an apostrophe.
#define KAVEL_WORD_START R"((?i)(?<!['\x{2019}])\b)"

constexpr JargonRule kTechJargonRules[] = {
    {KAVEL_WORD_START R"((?:see|c)\s+(?:plus\s+plus|\+\s*\+)\b)", "C++"},
    {KAVEL_WORD_START R"((?:see|c)\s+sharp\b)", "C#"},
    {KAVEL_WORD_START R"(f\s+sharp\b)", "F#"},
    {KAVEL_WORD_START R"(type\s*script\b)", "TypeScript"},
    {KAVEL_WORD_START R"(java\s*script\b)", "JavaScript"},
    {KAVEL_WORD_START R"(post\s*gres(?:ql)?\b)", "PostgreSQL"},
    {KAVEL_WORD_START R"(next\s*(?:\.|\s*)?js\b)", "Next.js"},
    {KAVEL_WORD_START R"(node\s*(?:\.|\s*)?js\b)", "Node.js"},
    {KAVEL_WORD_START R"(vue\s*(?:\.|\s*)?js\b)", "Vue.js"},
    {KAVEL_WORD_START R"(tailwind(?:\s*css)?\b)", "Tailwind CSS"},
    {KAVEL_WORD_START R"(kube\s*(?:r|er)?\s*net\s*(?:es|ees|is)\b)", "Kubernetes"},
    {KAVEL_WORD_START R"((?:k\s*eight\s*s|k8s)\b)", "k8s"},
    {KAVEL_WORD_START R"(neutra\s*lino\b)", "Neutralino"},
    {KAVEL_WORD_START R"(pie\s*torch\b)", "PyTorch"},
    {KAVEL_WORD_START R"(ten\s*sor\s*flow\b)", "TensorFlow"},
    {KAVEL_WORD_START R"(web\s*pack\b)", "Webpack"},
    {KAVEL_WORD_START R"(git\s*hub\b)", "GitHub"},
    {KAVEL_WORD_START R"(git\s*lab\b)", "GitLab"},
    {KAVEL_WORD_START R"((?:vs|v\s+s)\s*code\b)", "VS Code"},
    {KAVEL_WORD_START R"(visual\s+studio\s+code\b)", "VS Code"},
    {KAVEL_WORD_START R"(j\s*son\b)", "JSON"},
    {KAVEL_WORD_START R"(yam\s*el\b)", "YAML"},
    {KAVEL_WORD_START R"(no\s*sql\b)", "NoSQL"},
    {KAVEL_WORD_START R"(graph\s*ql\b)", "GraphQL"},
    {KAVEL_WORD_START R"(gql\b)", "GraphQL"},
    {KAVEL_WORD_START R"(rest\s*api\b)", "REST API"},
    {KAVEL_WORD_START R"(grpc\b)", "gRPC"},
    {KAVEL_WORD_START R"((?:api|a\s+p\s+i)\b)", "API"},
    {KAVEL_WORD_START R"((?:sdk|s\s+d\s+k)\b)", "SDK"},
    {KAVEL_WORD_START R"((?:cli|c\s+l\s+i)\b)", "CLI"},
    {KAVEL_WORD_START R"((?:url|u\s+r\s+l)\b)", "URL"},
    {KAVEL_WORD_START R"((?:uuid|u\s+u\s+i\s+d)\b)", "UUID"},
    {KAVEL_WORD_START R"((?:http|h\s+t\s+t\s+p)\b)", "HTTP"},
    // Also "HTTP s": the row before has already joined a spelled "h t t p s" up to its "s".
    {KAVEL_WORD_START R"((?:https|h\s+t\s+t\s+p\s+s|http\s+s)\b)", "HTTPS"},
    {KAVEL_WORD_START R"((?:ci|c\s+i)\s*/?\s*(?:cd|c\s+d)\b)", "CI/CD"},
    {KAVEL_WORD_START R"(o\s*auth\b)", "OAuth"},
    {KAVEL_WORD_START R"((?:jwt|j\s+w\s+t)\b)", "JWT"},
    {KAVEL_WORD_START R"((?:cpu|c\s+p\s+u)\b)", "CPU"},
    {KAVEL_WORD_START R"((?:gpu|g\s+p\s+u)\b)", "GPU"},
    {KAVEL_WORD_START R"((?:ssd|s\s+s\s+d)\b)", "SSD"},
    {KAVEL_WORD_START R"((?:aws|a\s+w\s+s)\b)", "AWS"},
    {KAVEL_WORD_START R"((?:gcp|g\s+c\s+p)\b)", "GCP"},
    {KAVEL_WORD_START R"(s\s*three\b)", "S3"},
    {KAVEL_WORD_START R"((?:ec|e\s+c)\s*two\b)", "EC2"},
};

constexpr JargonRule kConversationalAcronymRules[] = {
    {KAVEL_WORD_START R"((?:t\s+l\s+d\s+r|tldr|too\s+long\s+didn'?t\s+read)\b:?)", "TL;DR:"},
    {KAVEL_WORD_START R"((?:fyi|f\s+y\s+i)\b)", "FYI"},
    {KAVEL_WORD_START R"((?:asap|a\s+s\s+a\s+p)\b)", "ASAP"},
    {KAVEL_WORD_START R"((?:wip|w\s+i\s+p)\b)", "WIP"},
    {KAVEL_WORD_START R"((?:eta|e\s+t\s+a)\b)", "ETA"},
    {KAVEL_WORD_START R"((?:faq|f\s+a\s+q)\b)", "FAQ"},
    {KAVEL_WORD_START R"((?:imho|i\s+m\s+h\s+o)\b)", "IMHO"},
    {KAVEL_WORD_START R"((?:imo|i\s+m\s+o)\b)", "IMO"},
    {KAVEL_WORD_START R"((?:afaik|a\s+f\s+a\s+i\s+k)\b)", "AFAIK"},
    {KAVEL_WORD_START R"((?:brb|b\s+r\s+b)\b)", "BRB"},
    {KAVEL_WORD_START R"((?:poc|p\s+o\s+c)\b)", "POC"},
    {KAVEL_WORD_START R"((?:mvp|m\s+v\s+p)\b)", "MVP"},
    {KAVEL_WORD_START R"((?:kpis|k\s+p\s+i\s+s)\b)", "KPIs"},
    {KAVEL_WORD_START R"((?:kpi|k\s+p\s+i)\b)", "KPI"},
    {KAVEL_WORD_START R"((?:roi|r\s+o\s+i)\b)", "ROI"},
    {KAVEL_WORD_START R"((?:ceo|c\s+e\s+o)\b)", "CEO"},
    {KAVEL_WORD_START R"((?:cto|c\s+t\s+o)\b)", "CTO"},
    {KAVEL_WORD_START R"((?:cfo|c\s+f\s+o)\b)", "CFO"},
    {KAVEL_WORD_START R"((?:coo|c\s+o\s+o)\b)", "COO"},
    {KAVEL_WORD_START R"((?:pr|p\s+r)\b)", "PR"},
    {KAVEL_WORD_START R"((?:qa|q\s+a)\b)", "QA"},
    {KAVEL_WORD_START R"((?:dms|d\s+m\s+s)\b)", "DMs"},
    {KAVEL_WORD_START R"((?:dm|d\s+m)\b)", "DM"},
    {KAVEL_WORD_START R"((?:ooo|o\s+o\s+o)\b)", "OOO"},
    {KAVEL_WORD_START R"((?:eod|e\s+o\s+d)\b)", "EOD"},
    {KAVEL_WORD_START R"((?:eow|e\s+o\s+w)\b)", "EOW"},
    {KAVEL_WORD_START R"((?:wfh|w\s+f\s+h)\b)", "WFH"},
    {KAVEL_WORD_START R"((?:one\s+on\s+one|1\s+on\s+1)\b)", "1:1"},
    {KAVEL_WORD_START R"((?:aka|a\s+k\s+a)\b)", "AKA"},
    {KAVEL_WORD_START R"((?:btw|b\s+t\s+w)\b)", "BTW"},
    {KAVEL_WORD_START R"((?:tgif|t\s+g\s+i\s+f)\b)", "TGIF"},
    {KAVEL_WORD_START R"((?:idk|i\s+d\s+k)\b)", "IDK"},
    {KAVEL_WORD_START R"((?:irl|i\s+r\s+l)\b)", "IRL"},
    {KAVEL_WORD_START R"((?:ama|a\s+m\s+a)\b)", "AMA"},
    {KAVEL_WORD_START R"((?:nsfw|n\s+s\s+f\s+w)\b)", "NSFW"},
    {KAVEL_WORD_START R"(year\s+over\s+year\b)", "YoY"},
    {KAVEL_WORD_START R"(quarter\s+over\s+quarter\b)", "QoQ"},
    {KAVEL_WORD_START R"(month\s+over\s+month\b)", "MoM"},
    {KAVEL_WORD_START R"(compound\s+annual\s+growth\s+rate\b)", "CAGR"},
    {KAVEL_WORD_START R"(annual\s+recurring\s+revenue\b)", "ARR"},
    {KAVEL_WORD_START R"(monthly\s+recurring\s+revenue\b)", "MRR"},
    {KAVEL_WORD_START R"(customer\s+acquisition\s+cost\b)", "CAC"},
    {KAVEL_WORD_START R"(lifetime\s+value\b)", "LTV"},
    {KAVEL_WORD_START R"((?:ebitda|e\s+b\s+i\s+t\s+d\s+a)\b)", "EBITDA"},
    {KAVEL_WORD_START R"(price\s+to\s+earnings(?:\s+ratio)?\b)", "P/E ratio"},
};

#undef KAVEL_WORD_START

// Rows are fixed texts; a row that does not compile is skipped. Replacements hold no "$".
std::string apply_jargon_rules(std::string text, std::span<const JargonRule> rules) {
  for (const JargonRule& rule : rules)
    if (auto re = table_pattern(rule.pattern)) text = regex_replace_all_literal(*re, text, rule.replacement);
  return text;
}

}  // namespace

std::string apply_tech_jargon(std::string text) { return apply_jargon_rules(std::move(text), kTechJargonRules); }

std::string apply_conversational_acronyms(std::string text) {
  return apply_jargon_rules(std::move(text), kConversationalAcronymRules);
}

}  // namespace kavel
