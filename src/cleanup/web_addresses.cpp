// Dictated web addresses joined into their written form: schemes, "www dot", localhost ports,
// e-mail addresses, bare domains and path segments.
#include <string_view>

#include "cleanup/numbers_util.h"
#include "cleanup/patterns.h"
#include "cleanup/stages.h"

namespace kavel {
namespace {

using enum CleanupPattern;

// Each pass joins one more spoken segment to every address.
constexpr int kPathSegmentPasses = 5;

std::string without_spaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

std::string email_address(const RegexCaptures& caps) {
  std::string user(caps.str(1));
  for (auto [from, to] : {std::pair{" dot ", "."}, {" . ", "."}, {" underscore ", "_"}, {" _ ", "_"},
                          {" dash ", "-"}, {" hyphen ", "-"}, {" - ", "-"}})
    replace_plain(user, from, to);
  std::string domain(caps.str(2));
  replace_plain(domain, " dot ", ".");
  replace_plain(domain, " . ", ".");
  return ascii_lower(without_spaces(std::move(user))) + "@" + ascii_lower(without_spaces(std::move(domain))) + "." +
         ascii_lower(caps.str(3));
}

std::string bare_domain(const RegexCaptures& caps) {
  std::string name(caps.str(1));
  for (auto [from, to] : {std::pair{" dot ", "."}, {" . ", "."}, {"dot ", "."}, {" dot", "."}})
    replace_plain(name, from, to);
  return ascii_lower(without_spaces(std::move(name))) + "." + ascii_lower(caps.str(2));
}

}  // namespace

std::string format_urls_and_emails(std::string text) {
  text = replace_named(RE_WEB_01, text, "https://");
  text = replace_named(RE_WEB_02, text, "http://");
  text = replace_named(RE_WEB_03, text, "www.");
  text = replace_named(RE_WEB_04, text, "localhost:$1");
  text = regex_replace_all_with(cleanup_pattern(RE_WEB_05), text, email_address);
  text = regex_replace_all_with(cleanup_pattern(RE_WEB_06), text, bare_domain);
  const Regex& path_segment = cleanup_pattern(RE_WEB_07);
  for (int pass = 0; pass < kPathSegmentPasses && regex_is_match(path_segment, text); ++pass)
    text = regex_replace_all(path_segment, text, "$1/$2");
  return text;
}

}  // namespace kavel
