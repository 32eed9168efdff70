// Spoken key combinations as key caps, shell prompts, highlights and details blocks, then one
// leading writing directive (e-mail, bulleted list, professional or concise tone) that rewrites
// the whole text.
#include "cleanup/internal/directives.h"

#include <fmt/format.h>

#include <optional>
#include <span>
#include <utility>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

constexpr std::pair<std::string_view, std::string_view> kKeyLabels[] = {
    {"ctrl", "Ctrl"},           {"control", "Ctrl"},    {"alt", "Alt"},      {"shift", "Shift"},     {"win", "Win"},
    {"windows", "Win"},         {"windows key", "Win"}, {"cmd", "Cmd"},      {"command", "Cmd"},     {"esc", "Esc"},
    {"escape", "Esc"},          {"enter", "Enter"},     {"return", "Enter"}, {"tab", "Tab"},         {"space", "Space"},
    {"backspace", "Backspace"}, {"del", "Del"},         {"delete", "Del"},   {"up", "Up"},           {"up arrow", "Up"},
    {"down", "Down"},           {"down arrow", "Down"}, {"left", "Left"},    {"left arrow", "Left"}, {"right", "Right"},
    {"right arrow", "Right"},
};

struct ToneWordRule {
  std::string_view pattern;
  std::string_view replacement;
};

constexpr ToneWordRule kProfessionalWordRules[] = {
    {R"((?i)\bthanks\s+for\s+reaching\s+out\b)", "Thank you for reaching out"},
    {R"((?i)\bthanks\b)", "Thank you"},
    {R"((?i)\b(?:hey|hi\s+there)\b)", "Hello"},
    {R"((?i)\blet's\b)", "let us"},
    {R"((?i)\bcan't\b)", "cannot"},
    {R"((?i)\bwon't\b)", "will not"},
    {R"((?i)\bdon't\b)", "do not"},
    {R"((?i)\basap\b)", "at your earliest convenience"},
    {R"((?i)\bgonna\b)", "going to"},
    {R"((?i)\bwanna\b)", "want to"},
    {R"((?i)\bgotta\b)", "need to"},
};

// The last rule tidies the spaces the others leave behind. It keeps line breaks: the body may
// hold paragraphs dictated after the directive.
constexpr ToneWordRule kConciseWordRules[] = {
    {R"((?i)\b(?:i\s+was\s+just\s+wondering\s+if\s+(?:you\s+could|we\s+could)|i\s+was\s+wondering\s+if\s+you\s+could)\b)",
     "Please"},
    {R"((?i)\b(?:would\s+it\s+be\s+possible\s+(?:for\s+you\s+)?to)\b)", "Please"},
    {R"((?i)\b(?:just\s+wanted\s+to\s+check\s+in\s+and\s+see\s+if)\b)", "Checking if"},
    {R"((?i)\b(?:in\s+order\s+to)\b)", "to"},
    {R"((?i)\b(?:due\s+to\s+the\s+fact\s+that)\b)", "because"},
    {R"((?i)\b(?:at\s+the\s+end\s+of\s+the\s+day)\b,?\s*)", ""},
    {R"([^\S\r\n]{2,})", " "},
};

std::string key_caps(const RegexCaptures& caps) {
  std::string out;
  for (std::size_t group = 1; group < caps.groups.size(); ++group) {
    if (group > 1) out += " + ";
    out += fmt::format("<kbd>{}</kbd>", shortcut_key_label(caps.str(group)));
  }
  return out;
}

std::string apply_markup_rules(std::string text) {
  CuedText cued(std::move(text));
  const auto rule = [&cued](CleanupPattern id, const RuleCue& cue, std::string_view replacement_template) {
    cued.apply(cue, [&](std::string_view t) { return replace_named(id, t, replacement_template); });
  };
  const auto keys = [&cued](CleanupPattern id, const RuleCue& cue) {
    cued.apply(cue, [&](std::string_view t) { return regex_replace_all_with(cleanup_pattern(id), t, key_caps); });
  };
  keys(RE_DIRECTIVE_01, {"press|hit|shortcut"});
  keys(RE_DIRECTIVE_02, {"press|hit|shortcut"});
  keys(RE_DIRECTIVE_03, {"press|hit"});
  rule(RE_DIRECTIVE_04, {"prompt"}, "PS> $1");
  rule(RE_DIRECTIVE_05, {"prompt"}, "$ $1");
  rule(RE_DIRECTIVE_06, {"prompt"}, "C:\\> $1");
  rule(RE_DIRECTIVE_07, {"end highlight|unhighlight|close highlight|end mark"}, "<mark>$1</mark>");
  rule(RE_DIRECTIVE_08, {"end details|close details", false, "new line|newline"},
       "<details>\n<summary>$1</summary>\n\n$2\n</details>");
  return std::move(cued.text);
}

// A directive's body is everything after the directive words: the pattern's last group starts
// it, and it runs on past line breaks to the end of the text (a spoken "new paragraph" must not
// cut the dictation short).
struct Directive {
  RegexCaptures caps;
  std::string_view body;
};

std::optional<Directive> match_directive(CleanupPattern id, std::string_view text) {
  auto caps = regex_captures(cleanup_pattern(id), text);
  if (!caps) return std::nullopt;
  const RegexMatch last = *caps->groups.back();
  return Directive{*std::move(caps), trim(text.substr(last.start))};
}

std::string email_draft(const Directive& directive) {
  const auto recipient = directive.caps.get(1);
  return fmt::format("Subject: {}\n\nHi {},\n\n{}\n\nBest regards,", trim(directive.caps.str(2)),
                     upper_first(recipient ? *recipient : "Team"), directive.body);
}

std::optional<std::string> bulleted_list(std::string_view body) {
  std::string items_text(body);
  replace_all_substrings(items_text, ", and ", ", ");
  replace_all_substrings(items_text, " and ", ", ");
  replace_all_substrings(items_text, "; ", ", ");
  std::vector<std::string_view> items;
  std::string_view rest = items_text;
  for (std::size_t comma = rest.find(", "); comma != std::string_view::npos; comma = rest.find(", ")) {
    items.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 2);
  }
  items.push_back(rest);
  const auto lines = format_bullet_lines(items);
  if (lines.empty()) return std::nullopt;
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

std::string finish_tone(std::string body, std::span<const ToneWordRule> rules) {
  for (const ToneWordRule& rule : rules) body = regex_replace_all(fixed_pattern(rule.pattern), body, rule.replacement);
  if (body.empty()) return ".";
  body = upper_first(body);
  if (body.back() != '.' && body.back() != '!' && body.back() != '?') body.push_back('.');
  return body;
}

std::optional<std::string> apply_leading_directive(std::string_view text) {
  if (auto draft = match_directive(RE_DIRECTIVE_09, text)) return email_draft(*draft);
  if (auto email = match_directive(RE_DIRECTIVE_10, text))
    return fmt::format("Hi,\n\n{}\n\nBest regards,", email->body);
  if (auto list = match_directive(RE_DIRECTIVE_11, text))
    if (auto lines = bulleted_list(list->body)) return lines;
  if (auto formal = match_directive(RE_DIRECTIVE_12, text))
    return finish_tone(std::string(formal->body), kProfessionalWordRules);
  if (auto concise = match_directive(RE_DIRECTIVE_13, text))
    return finish_tone(std::string(concise->body), kConciseWordRules);
  return std::nullopt;
}

constexpr std::string_view kBulletMarks[] = {"*", "-", "\u2022"};

std::string_view strip_bullet_marks(std::string_view item) {
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view mark : kBulletMarks)
      if (item.starts_with(mark)) {
        item.remove_prefix(mark.size());
        stripped = true;
      }
  }
  return item;
}

}  // namespace

std::string shortcut_key_label(std::string_view spoken_key) {
  const std::string key = to_lower(trim(spoken_key));
  for (auto [spoken, label] : kKeyLabels)
    if (key == spoken) return std::string(label);
  return upper_first(key);
}

std::vector<std::string> format_bullet_lines(const std::vector<std::string_view>& items) {
  std::vector<std::string> lines;
  for (std::string_view raw : items) {
    const std::string_view item = trim(strip_bullet_marks(trim(raw)));
    if (item.empty()) continue;
    std::string line = "- " + upper_first(item);
    if (!line.ends_with('.') && !line.ends_with(';')) line.push_back('.');
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string apply_tone_and_directives(std::string text) {
  text = apply_markup_rules(std::move(text));
  if (auto rewritten = apply_leading_directive(text)) return *std::move(rewritten);
  return text;
}

}  // namespace kavel
