// Dictated web addresses joined into their written form: schemes, "www dot", localhost ports,
// e-mail addresses, bare domains and path segments.
#include <string_view>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// An e-mail address ends in "." or "dot" and one of the endings, as a whole word.
constexpr std::string_view kEmailEndings =
    ".com>|.org>|.net>|.io>|.ai>|.dev>|.app>|.co>|.co.uk>|.edu>|.gov>|.me>|.info>|.de>|.fr>|.es>|.uk>|.ca>|.in>|"
    "dot_com>|dot_org>|dot_net>|dot_io>|dot_ai>|dot_dev>|dot_app>|dot_co>|dot_co.uk>|dot_edu>|dot_gov>|"
    "dot_me>|dot_info>|dot_de>|dot_fr>|dot_es>|dot_uk>|dot_ca>|dot_in>";

// A bare domain ends in " dot " or " . " and one of the endings, as a whole word.
constexpr std::string_view kDomainEndings =
    " dot com>| dot org>| dot net>| dot io>| dot ai>| dot dev>| dot app>| dot co>| dot co.uk>| dot edu>| dot gov>|"
    " dot xyz>| dot tech>|"
    " . com>| . org>| . net>| . io>| . ai>| . dev>| . app>| . co>| . co.uk>| . edu>| . gov>| . xyz>| . tech>";

// Each pass joins one more spoken segment to every address.
constexpr int kPathSegmentPasses = 5;

std::string without_spaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

std::string email_address(const RegexCaptures& caps) {
  std::string user(caps.str(1));
  for (auto [from, to] : {std::pair{" dot ", "."},
                          {" . ", "."},
                          {" underscore ", "_"},
                          {" _ ", "_"},
                          {" dash ", "-"},
                          {" hyphen ", "-"},
                          {" - ", "-"}})
    replace_all_substrings(user, from, to);
  std::string domain(caps.str(2));
  replace_all_substrings(domain, " dot ", ".");
  replace_all_substrings(domain, " . ", ".");
  return ascii_lower(without_spaces(std::move(user))) + "@" + ascii_lower(without_spaces(std::move(domain))) + "." +
         ascii_lower(caps.str(3));
}

std::string bare_domain(const RegexCaptures& caps) {
  std::string name(caps.str(1));
  for (auto [from, to] : {std::pair{" dot ", "."}, {" . ", "."}, {"dot ", "."}, {" dot", "."}})
    replace_all_substrings(name, from, to);
  return ascii_lower(without_spaces(std::move(name))) + "." + ascii_lower(caps.str(2));
}

}  // namespace

std::string format_urls_and_emails(std::string text) {
  CuedText cued(std::move(text));
  const auto rule = [&cued](CleanupPattern id, const RuleCue& cue, std::string_view replacement_template) {
    cued.apply(cue, [&](std::string_view t) { return replace_named(id, t, replacement_template); });
  };
  rule(RE_WEB_01, {"slash|//"}, "https://");
  rule(RE_WEB_02, {"slash|//"}, "http://");
  rule(RE_WEB_03, {"www|w ww|ww w|w w w"}, "www.");
  rule(RE_WEB_04, {"localhost_colon_0|localhost_:_0"}, "localhost:$1");
  cued.apply({" at | @ ", false, kEmailEndings},
             [](std::string_view t) { return regex_replace_all_with(cleanup_pattern(RE_WEB_05), t, email_address); });
  cued.apply({kDomainEndings},
             [](std::string_view t) { return regex_replace_all_with(cleanup_pattern(RE_WEB_06), t, bare_domain); });
  const Regex& path_segment = cleanup_pattern(RE_WEB_07);
  for (int pass = 0;
       pass < kPathSegmentPasses && cue_present(cued.cues, {" slash | / "}) && regex_is_match(path_segment, cued.text);
       ++pass)
    cued.apply({}, [&](std::string_view t) { return regex_replace_all(path_segment, t, "$1/$2"); });
  return std::move(cued.text);
}

}  // namespace kavel
