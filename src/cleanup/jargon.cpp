// Technical names and business or chat abbreviations in their written form: "see plus plus"
// gives "C++", "g p u" gives "GPU", "t l d r" gives "TL;DR:".
//
// An abbreviation is recognised written as one word ("gpu") or spelled one letter at a time
// ("g p u"), never half spelled: "am a" is two ordinary words, not "AMA". No row starts right
// after an apostrophe, which ends no word ("it's three" keeps its "s").
#include <span>
#include <string_view>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"

namespace kavel {
namespace {

struct JargonRule {
  std::string_view pattern;
  std::string_view replacement;
  RuleCue cue;  // what the text must hold before the row can match
};

// Case-insensitive, at a word start that does not follow an apostrophe.
#define KAVEL_WORD_START R"((?i)(?<!['\x{2019}])\b)"

constexpr JargonRule kTechJargonRules[] = {
    {KAVEL_WORD_START R"((?:see|c)\s+(?:plus\s+plus|\+\s*\+)\b)", "C++", {"plus plus>|++|+ +"}},
    {KAVEL_WORD_START R"((?:see|c)\s+sharp\b)", "C#", {"<see sharp>|<c sharp>"}},
    {KAVEL_WORD_START R"(f\s+sharp\b)", "F#", {"<f sharp>"}},
    {KAVEL_WORD_START R"(type\s*script\b)", "TypeScript", {"<typescript>|<type script>"}},
    {KAVEL_WORD_START R"(java\s*script\b)", "JavaScript", {"<javascript>|<java script>"}},
    {KAVEL_WORD_START R"(post\s*gres(?:ql)?\b)", "PostgreSQL", {"<postgres|<post gres"}},
    {KAVEL_WORD_START R"(next\s*(?:\.|\s*)?js\b)", "Next.js", {"js>", false, "<next"}},
    {KAVEL_WORD_START R"(node\s*(?:\.|\s*)?js\b)", "Node.js", {"js>", false, "<node"}},
    {KAVEL_WORD_START R"(vue\s*(?:\.|\s*)?js\b)", "Vue.js", {"js>", false, "<vue"}},
    {KAVEL_WORD_START R"(tailwind(?:\s*css)?\b)", "Tailwind CSS", {"<tailwind"}},
    {KAVEL_WORD_START R"(kube\s*(?:r|er)?\s*net\s*(?:es|ees|is)\b)", "Kubernetes", {"<kube"}},
    {KAVEL_WORD_START R"((?:k\s*eight\s*s|k8s)\b)", "k8s", {"<k0s>|<keight|<k eight"}},
    {KAVEL_WORD_START R"(neutra\s*lino\b)", "Neutralino", {"lino>", false, "<neutra"}},
    {KAVEL_WORD_START R"(pie\s*torch\b)", "PyTorch", {"torch>", false, "<pie"}},
    {KAVEL_WORD_START R"(ten\s*sor\s*flow\b)", "TensorFlow", {"flow>", false, "<ten"}},
    {KAVEL_WORD_START R"(web\s*pack\b)", "Webpack", {"pack>", false, "<web"}},
    {KAVEL_WORD_START R"(git\s*hub\b)", "GitHub", {"hub>", false, "<git"}},
    {KAVEL_WORD_START R"(git\s*lab\b)", "GitLab", {"lab>", false, "<git"}},
    {KAVEL_WORD_START R"((?:vs|v\s+s)\s*code\b)", "VS Code", {"code>", false, "<vs|<v s"}},
    {KAVEL_WORD_START R"(visual\s+studio\s+code\b)", "VS Code", {"<visual studio code>"}},
    {KAVEL_WORD_START R"(j\s*son\b)", "JSON", {"son>", false, "<j"}},
    {KAVEL_WORD_START R"(yam\s*el\b)", "YAML", {"<yam", false, "el>"}},
    {KAVEL_WORD_START R"(no\s*sql\b)", "NoSQL", {"sql>", false, "<no"}},
    {KAVEL_WORD_START R"(graph\s*ql\b)", "GraphQL", {"ql>", false, "<graph"}},
    {KAVEL_WORD_START R"(gql\b)", "GraphQL", {"<gql>"}},
    {KAVEL_WORD_START R"(rest\s*api\b)", "REST API", {"<rest", false, "api>"}},
    {KAVEL_WORD_START R"(grpc\b)", "gRPC", {"<grpc>"}},
    {KAVEL_WORD_START R"((?:api|a\s+p\s+i)\b)", "API", {"<api>|<a p i>"}},
    {KAVEL_WORD_START R"((?:sdk|s\s+d\s+k)\b)", "SDK", {"<sdk>|<s d k>"}},
    {KAVEL_WORD_START R"((?:cli|c\s+l\s+i)\b)", "CLI", {"<cli>|<c l i>"}},
    {KAVEL_WORD_START R"((?:url|u\s+r\s+l)\b)", "URL", {"<url>|<u r l>"}},
    {KAVEL_WORD_START R"((?:uuid|u\s+u\s+i\s+d)\b)", "UUID", {"<uuid>|<u u i d>"}},
    {KAVEL_WORD_START R"((?:http|h\s+t\s+t\s+p)\b)", "HTTP", {"<http>|<h t t p>"}},
    // Also "HTTP s": the row before has already joined a spelled "h t t p s" up to its "s".
    {KAVEL_WORD_START R"((?:https|h\s+t\s+t\s+p\s+s|http\s+s)\b)", "HTTPS", {"<https>|<h t t p s>|<http s>"}},
    {KAVEL_WORD_START R"((?:ci|c\s+i)\s*/?\s*(?:cd|c\s+d)\b)", "CI/CD", {"<ci|<c i", false, "cd>|c d>"}},
    {KAVEL_WORD_START R"(o\s*auth\b)", "OAuth", {"auth>", false, "<o"}},
    {KAVEL_WORD_START R"((?:jwt|j\s+w\s+t)\b)", "JWT", {"<jwt>|<j w t>"}},
    {KAVEL_WORD_START R"((?:cpu|c\s+p\s+u)\b)", "CPU", {"<cpu>|<c p u>"}},
    {KAVEL_WORD_START R"((?:gpu|g\s+p\s+u)\b)", "GPU", {"<gpu>|<g p u>"}},
    {KAVEL_WORD_START R"((?:ssd|s\s+s\s+d)\b)", "SSD", {"<ssd>|<s s d>"}},
    {KAVEL_WORD_START R"((?:aws|a\s+w\s+s)\b)", "AWS", {"<aws>|<a w s>"}},
    {KAVEL_WORD_START R"((?:gcp|g\s+c\s+p)\b)", "GCP", {"<gcp>|<g c p>"}},
    {KAVEL_WORD_START R"(s\s*three\b)", "S3", {"three>", false, "<s"}},
    {KAVEL_WORD_START R"((?:ec|e\s+c)\s*two\b)", "EC2", {"two>", false, "<ec|<e c"}},
};

constexpr JargonRule kConversationalAcronymRules[] = {
    {KAVEL_WORD_START R"((?:t\s+l\s+d\s+r|tldr|too\s+long\s+didn'?t\s+read)\b:?)",
     "TL;DR:",
     {"<tldr>|<t l d r>|<too long"}},
    {KAVEL_WORD_START R"((?:fyi|f\s+y\s+i)\b)", "FYI", {"<fyi>|<f y i>"}},
    {KAVEL_WORD_START R"((?:asap|a\s+s\s+a\s+p)\b)", "ASAP", {"<asap>|<a s a p>"}},
    {KAVEL_WORD_START R"((?:wip|w\s+i\s+p)\b)", "WIP", {"<wip>|<w i p>"}},
    {KAVEL_WORD_START R"((?:eta|e\s+t\s+a)\b)", "ETA", {"<eta>|<e t a>"}},
    {KAVEL_WORD_START R"((?:faq|f\s+a\s+q)\b)", "FAQ", {"<faq>|<f a q>"}},
    {KAVEL_WORD_START R"((?:imho|i\s+m\s+h\s+o)\b)", "IMHO", {"<imho>|<i m h o>"}},
    {KAVEL_WORD_START R"((?:imo|i\s+m\s+o)\b)", "IMO", {"<imo>|<i m o>"}},
    {KAVEL_WORD_START R"((?:afaik|a\s+f\s+a\s+i\s+k)\b)", "AFAIK", {"<afaik>|<a f a i k>"}},
    {KAVEL_WORD_START R"((?:brb|b\s+r\s+b)\b)", "BRB", {"<brb>|<b r b>"}},
    {KAVEL_WORD_START R"((?:poc|p\s+o\s+c)\b)", "POC", {"<poc>|<p o c>"}},
    {KAVEL_WORD_START R"((?:mvp|m\s+v\s+p)\b)", "MVP", {"<mvp>|<m v p>"}},
    {KAVEL_WORD_START R"((?:kpis|k\s+p\s+i\s+s)\b)", "KPIs", {"<kpis>|<k p i s>"}},
    {KAVEL_WORD_START R"((?:kpi|k\s+p\s+i)\b)", "KPI", {"<kpi>|<k p i>"}},
    {KAVEL_WORD_START R"((?:roi|r\s+o\s+i)\b)", "ROI", {"<roi>|<r o i>"}},
    {KAVEL_WORD_START R"((?:ceo|c\s+e\s+o)\b)", "CEO", {"<ceo>|<c e o>"}},
    {KAVEL_WORD_START R"((?:cto|c\s+t\s+o)\b)", "CTO", {"<cto>|<c t o>"}},
    {KAVEL_WORD_START R"((?:cfo|c\s+f\s+o)\b)", "CFO", {"<cfo>|<c f o>"}},
    {KAVEL_WORD_START R"((?:coo|c\s+o\s+o)\b)", "COO", {"<coo>|<c o o>"}},
    {KAVEL_WORD_START R"((?:pr|p\s+r)\b)", "PR", {"<pr>|<p r>"}},
    {KAVEL_WORD_START R"((?:qa|q\s+a)\b)", "QA", {"<qa>|<q a>"}},
    {KAVEL_WORD_START R"((?:dms|d\s+m\s+s)\b)", "DMs", {"<dms>|<d m s>"}},
    {KAVEL_WORD_START R"((?:dm|d\s+m)\b)", "DM", {"<dm>|<d m>"}},
    {KAVEL_WORD_START R"((?:ooo|o\s+o\s+o)\b)", "OOO", {"<ooo>|<o o o>"}},
    {KAVEL_WORD_START R"((?:eod|e\s+o\s+d)\b)", "EOD", {"<eod>|<e o d>"}},
    {KAVEL_WORD_START R"((?:eow|e\s+o\s+w)\b)", "EOW", {"<eow>|<e o w>"}},
    {KAVEL_WORD_START R"((?:wfh|w\s+f\s+h)\b)", "WFH", {"<wfh>|<w f h>"}},
    {KAVEL_WORD_START R"((?:one\s+on\s+one|1\s+on\s+1)\b)", "1:1", {"<one on one>|<0 on 0>"}},
    {KAVEL_WORD_START R"((?:aka|a\s+k\s+a)\b)", "AKA", {"<aka>|<a k a>"}},
    {KAVEL_WORD_START R"((?:btw|b\s+t\s+w)\b)", "BTW", {"<btw>|<b t w>"}},
    {KAVEL_WORD_START R"((?:tgif|t\s+g\s+i\s+f)\b)", "TGIF", {"<tgif>|<t g i f>"}},
    {KAVEL_WORD_START R"((?:idk|i\s+d\s+k)\b)", "IDK", {"<idk>|<i d k>"}},
    {KAVEL_WORD_START R"((?:irl|i\s+r\s+l)\b)", "IRL", {"<irl>|<i r l>"}},
    {KAVEL_WORD_START R"((?:ama|a\s+m\s+a)\b)", "AMA", {"<ama>|<a m a>"}},
    {KAVEL_WORD_START R"((?:nsfw|n\s+s\s+f\s+w)\b)", "NSFW", {"<nsfw>|<n s f w>"}},
    {KAVEL_WORD_START R"(year\s+over\s+year\b)", "YoY", {"<year over year>"}},
    {KAVEL_WORD_START R"(quarter\s+over\s+quarter\b)", "QoQ", {"<quarter over quarter>"}},
    {KAVEL_WORD_START R"(month\s+over\s+month\b)", "MoM", {"<month over month>"}},
    {KAVEL_WORD_START R"(compound\s+annual\s+growth\s+rate\b)", "CAGR", {"<compound annual growth rate>"}},
    {KAVEL_WORD_START R"(annual\s+recurring\s+revenue\b)", "ARR", {"<annual recurring revenue>"}},
    {KAVEL_WORD_START R"(monthly\s+recurring\s+revenue\b)", "MRR", {"<monthly recurring revenue>"}},
    {KAVEL_WORD_START R"(customer\s+acquisition\s+cost\b)", "CAC", {"<customer acquisition cost>"}},
    {KAVEL_WORD_START R"(lifetime\s+value\b)", "LTV", {"<lifetime value>"}},
    {KAVEL_WORD_START R"((?:ebitda|e\s+b\s+i\s+t\s+d\s+a)\b)", "EBITDA", {"<ebitda>|<e b i t d a>"}},
    {KAVEL_WORD_START R"(price\s+to\s+earnings(?:\s+ratio)?\b)", "P/E ratio", {"<price to earnings"}},
};

#undef KAVEL_WORD_START

// Rows are fixed texts; a row that does not compile is skipped. Replacements hold no "$".
std::string apply_jargon_rules(std::string text, std::span<const JargonRule> rules) {
  CuedText cued(std::move(text));
  for (const JargonRule& rule : rules)
    cued.apply(rule.cue, [&](std::string_view t) {
      auto re = table_pattern(rule.pattern);
      return re ? regex_replace_all_literal(*re, t, rule.replacement) : std::string(t);
    });
  return std::move(cued.text);
}

}  // namespace

std::string apply_tech_jargon(std::string text) { return apply_jargon_rules(std::move(text), kTechJargonRules); }

std::string apply_conversational_acronyms(std::string text) {
  return apply_jargon_rules(std::move(text), kConversationalAcronymRules);
}

}  // namespace kavel
