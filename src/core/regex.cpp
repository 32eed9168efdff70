#include "core/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fmt/format.h>
#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "core/log.h"

namespace kavel {

struct RegexCode {
  pcre2_code* code = nullptr;
  std::string pattern;
  std::string name;
  std::size_t group_count = 0;
  std::vector<std::pair<std::string, std::size_t>> group_names;

  RegexCode() = default;
  RegexCode(const RegexCode&) = delete;
  RegexCode& operator=(const RegexCode&) = delete;
  ~RegexCode() { pcre2_code_free(code); }
};

namespace {

constexpr std::string_view kLogTarget = "kavel_lib::cleanup";

// PCRE2's own default, made explicit: far above what any linear pattern needs on a transcript,
// low enough that a runaway pattern gives up within milliseconds.
constexpr std::uint32_t kMatchLimit = 10'000'000;
// The default 32 KiB JIT stack runs out on a repeated group over a couple of kilobytes of text.
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 1024 * 1024;

constexpr std::uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;

// ---------------------------------------------------------------------------------------------
// Dialect to PCRE2 translation. PCRE2's own \w \s \d \b differ from the dialect's Unicode
// definitions (its \w lacks marks and connector punctuation and includes other numbers), so the
// class escapes are spelled out as property classes.

constexpr std::string_view kWordProps = "\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}";
constexpr std::string_view kDigitProp = "\\p{Nd}";
constexpr std::string_view kNotDigitProp = "\\P{Nd}";
constexpr std::string_view kSpaceProp = "\\p{White_Space}";
constexpr std::string_view kNotSpaceProp = "\\P{White_Space}";

std::string word_class() { return fmt::format("[{}]", kWordProps); }
std::string not_word_class() { return fmt::format("[^{}]", kWordProps); }

std::string word_boundary() {
  const std::string w = word_class();
  return fmt::format("(?:(?<={0})(?!{0})|(?<!{0})(?={0}))", w);
}

std::string not_word_boundary() {
  const std::string w = word_class();
  return fmt::format("(?:(?<={0})(?={0})|(?<!{0})(?!{0}))", w);
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Escapes whose argument may stand in braces, e.g. \x{263A} or \p{Greek}.
bool takes_braced_argument(char c) { return c == 'x' || c == 'p' || c == 'P' || c == 'o'; }

// The class escapes that are plain members inside a character class (\W is not: see below).
std::optional<std::string_view> class_member_escape(char e) {
  switch (e) {
    case 'w': return kWordProps;
    case 'd': return kDigitProp;
    case 'D': return kNotDigitProp;
    case 's': return kSpaceProp;
    case 'S': return kNotSpaceProp;
    default: return std::nullopt;
  }
}

// The PCRE2 spelling of a dialect escape outside a class, or nullopt when PCRE2's own reading
// is the dialect's.
std::optional<std::string> escape_outside_class(char e) {
  switch (e) {
    case 'w': return word_class();
    case 'W': return not_word_class();
    case 'b': return word_boundary();
    case 'B': return not_word_boundary();
    default: {
      const auto member = class_member_escape(e);
      return member ? std::optional<std::string>(*member) : std::nullopt;
    }
  }
}

// A class of `members` (PCRE2 syntax) and, when `with_not_word`, of every non-word character.
// \W cannot be a PCRE2 class member (it is the complement of a union), so such a class becomes
// an alternation, or for a negated class a look-ahead in front of the word class.
std::string assemble_class(bool negated, const std::string& members, bool with_not_word) {
  if (!with_not_word) return fmt::format("[{}{}]", negated ? "^" : "", members);
  if (!negated) return members.empty() ? not_word_class() : fmt::format("(?:[{}]|{})", members, not_word_class());
  // Neither a listed member nor a non-word character: a word character that is not listed.
  return members.empty() ? word_class() : fmt::format("(?:(?![{}]){})", members, word_class());
}

struct ClassParse {
  std::string pcre;
  std::size_t next = 0;  // offset after the closing bracket
};

// Translates the class opening at `pattern[open]` ('[').
std::expected<ClassParse, std::string> translate_class(std::string_view pattern, std::size_t open) {
  std::size_t i = open + 1;
  const bool negated = i < pattern.size() && pattern[i] == '^';
  if (negated) ++i;
  std::string items;
  bool has_not_word = false;
  bool first = true;
  for (;;) {
    if (i >= pattern.size()) {
      return std::unexpected(fmt::format("missing terminating ] for the character class at offset {}", open));
    }
    const char c = pattern[i];
    if (c == ']' && !first) {
      ++i;
      break;
    }
    first = false;
    if (c == '[') {
      return std::unexpected(fmt::format("nested character class at offset {} is not supported", i));
    }
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return std::unexpected("pattern ends with a backslash");
      const char e = pattern[i + 1];
      i += 2;
      if (e == 'W') {
        has_not_word = true;
      } else if (const auto member = class_member_escape(e)) {
        items += *member;
      } else {
        items += '\\';
        items += e;
        if (takes_braced_argument(e) && i < pattern.size() && pattern[i] == '{') {
          const std::size_t close = pattern.find('}', i);
          if (close == std::string_view::npos) return std::unexpected("missing } after a class escape");
          items.append(pattern.substr(i, close + 1 - i));
          i = close + 1;
        }
      }
      continue;
    }
    // Literal members are escaped so PCRE2 never reads them as syntax ("[:", "[=", "^" ...);
    // a bare '-' stays a range operator, exactly as in the dialect.
    if (c != '-' && is_ascii(c) && !is_ascii_alnum(c)) items += '\\';
    items += c;
    ++i;
  }

  return ClassParse{assemble_class(negated, items, has_not_word), i};
}

std::expected<std::string, std::string> translate_pattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() * 2);
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '[') {
      auto cls = translate_class(pattern, i);
      if (!cls) return std::unexpected(cls.error());
      out += cls->pcre;
      i = cls->next;
      continue;
    }
    if (c != '\\' || i + 1 >= pattern.size()) {
      out += c;
      ++i;
      continue;
    }
    const char e = pattern[i + 1];
    i += 2;
    if (const auto translated = escape_outside_class(e)) {
      out += *translated;
    } else {
      out += '\\';
      out += e;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Compiling.

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return fmt::format("PCRE2 error {}", code);
  return reinterpret_cast<const char*>(buffer);
}

pcre2_compile_context* compile_context() {
  static pcre2_compile_context* const context = [] {
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    if (ctx) pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);  // "." stops at a line feed only
    return ctx;
  }();
  return context;
}

std::vector<std::pair<std::string, std::size_t>> read_group_names(const pcre2_code* code) {
  std::uint32_t count = 0;
  std::uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  std::vector<std::pair<std::string, std::size_t>> names;
  for (std::uint32_t k = 0; k < count; ++k) {
    const PCRE2_SPTR entry = table + static_cast<std::size_t>(k) * entry_size;
    const std::size_t number = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
    names.emplace_back(reinterpret_cast<const char*>(entry + 2), number);
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// Matching.

// Per-thread match settings: the bounds and a JIT stack. Shared by nested operations on one
// thread (a replacement function may run another pattern), which is safe because none of it is
// in use between two PCRE2 calls.
struct MatchResources {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;

  MatchResources() {
    context = pcre2_match_context_create(nullptr);
    if (!context) return;
    pcre2_set_match_limit(context, kMatchLimit);
    stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (stack) pcre2_jit_stack_assign(context, nullptr, stack);
  }
  MatchResources(const MatchResources&) = delete;
  MatchResources& operator=(const MatchResources&) = delete;
  ~MatchResources() {
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(stack);
  }
};

pcre2_match_context* match_context() {
  thread_local MatchResources resources;
  return resources.context;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

void warn_match_failed(const RegexCode& code, int rc) {
  log_warn(kLogTarget, "Pattern match gave up; text left unchanged",
           {{"pattern", code.name}, {"error", pcre2_message(rc)}});
}

std::size_t utf8_length_at(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  if (lead >= 0xF0)
    length = 4;
  else if (lead >= 0xE0)
    length = 3;
  else if (lead >= 0xC0)
    length = 2;
  return std::min(length, text.size() - pos);
}

// Calls on_match(ovector) for each match from left to right, until it returns false. Returns
// false when matching was abandoned (a bound was hit or the text is not valid UTF-8); the caller
// then discards whatever it collected.
template <class OnMatch>
bool for_each_match(const RegexCode& code, std::string_view text, OnMatch&& on_match) {
  MatchData data(pcre2_match_data_create_from_pattern(code.code, nullptr));
  if (!data) {
    warn_match_failed(code, PCRE2_ERROR_NOMEMORY);
    return false;
  }
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : "");
  pcre2_match_context* context = match_context();
  std::uint32_t options = 0;  // the first call checks the whole text for valid UTF-8
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  while (pos <= text.size()) {
    const int rc = pcre2_match(code.code, subject, text.size(), pos, options, data.get(), context);
    options = PCRE2_NO_UTF_CHECK;
    if (rc == PCRE2_ERROR_NOMATCH) return true;
    if (rc < 0) {
      warn_match_failed(code, rc);
      return false;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::size_t start = ovector[0];
    const std::size_t end = ovector[1];
    if (start == end && last_end == start) {
      // No empty match where the previous one ended: look again one character further on.
      if (start >= text.size()) return true;
      pos = start + utf8_length_at(text, start);
      continue;
    }
    if (!on_match(ovector)) return true;
    last_end = end;
    pos = end;
  }
  return true;
}

RegexCaptures make_captures(const std::shared_ptr<const RegexCode>& code, std::string_view text,
                            const PCRE2_SIZE* ovector) {
  RegexCaptures caps;
  caps.subject = text;
  caps.code = code;
  caps.groups.resize(code->group_count + 1);
  for (std::size_t g = 0; g <= code->group_count; ++g) {
    const std::size_t start = ovector[2 * g];
    const std::size_t end = ovector[2 * g + 1];
    if (start == PCRE2_UNSET) continue;
    caps.groups[g] = RegexMatch{start, end, text.substr(start, end - start)};
  }
  return caps;
}

RegexMatch make_match(std::string_view text, const PCRE2_SIZE* ovector) {
  return RegexMatch{ovector[0], ovector[1], text.substr(ovector[0], ovector[1] - ovector[0])};
}

std::optional<std::size_t> group_number_by_name(const RegexCode& code, std::string_view name) {
  for (const auto& [group_name, number] : code.group_names) {
    if (group_name == name) return number;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Templates, parsed once per replace call into literal pieces and group references.

struct TemplatePiece {
  std::string_view literal;
  std::optional<std::size_t> group;  // set: insert this group (if it took part)
};

// A reference made only of digits is a group number (when it fits; a larger one can name no
// group); anything else is a group name.
std::optional<std::size_t> parse_group_number(std::string_view name) {
  if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (ec != std::errc{} || end != name.data() + name.size()) return std::nullopt;
  return value;
}

bool is_name_char(char c) { return is_ascii_alnum(c) || c == '_'; }

struct TemplateRef {
  std::string_view name;
  std::size_t end = 0;
};

// The reference starting at the '$' at `pos`, if the text there is one.
std::optional<TemplateRef> parse_template_ref(std::string_view tpl, std::size_t pos) {
  std::size_t i = pos + 1;
  if (i >= tpl.size()) return std::nullopt;
  if (tpl[i] == '{') {
    const std::size_t close = tpl.find('}', i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return TemplateRef{tpl.substr(i + 1, close - i - 1), close + 1};
  }
  std::size_t end = i;
  while (end < tpl.size() && is_name_char(tpl[end])) ++end;
  if (end == i) return std::nullopt;
  return TemplateRef{tpl.substr(i, end - i), end};
}

// Group references are resolved once: a reference to a group the pattern lacks is dropped, as
// it would insert nothing anyway. `code` (may be null) supplies the group names.
std::vector<TemplatePiece> parse_template(std::string_view tpl, std::size_t group_count, const RegexCode* code) {
  std::vector<TemplatePiece> pieces;
  std::size_t literal_start = 0;
  std::size_t i = 0;
  auto flush = [&](std::size_t upto) {
    if (upto > literal_start) pieces.push_back({tpl.substr(literal_start, upto - literal_start), std::nullopt});
  };
  while (i < tpl.size()) {
    if (tpl[i] != '$') {
      ++i;
      continue;
    }
    flush(i);
    if (i + 1 < tpl.size() && tpl[i + 1] == '$') {
      pieces.push_back({"$", std::nullopt});
      i += 2;
    } else if (auto ref = parse_template_ref(tpl, i)) {
      auto number = parse_group_number(ref->name);
      if (!number && code) number = group_number_by_name(*code, ref->name);
      if (number && *number <= group_count) pieces.push_back({{}, number});
      i = ref->end;
    } else {
      pieces.push_back({"$", std::nullopt});
      i += 1;
    }
    literal_start = i;
  }
  flush(i);
  return pieces;
}

// `group_text(n)` gives group n's text, or nullopt when it did not take part.
template <class GroupText>
void append_expanded(std::string& out, const std::vector<TemplatePiece>& pieces, GroupText&& group_text) {
  for (const auto& piece : pieces) {
    if (!piece.group) {
      out += piece.literal;
    } else if (const std::optional<std::string_view> text = group_text(*piece.group)) {
      out += *text;
    }
  }
}

std::optional<std::string_view> ovector_group(std::string_view text, const PCRE2_SIZE* ovector, std::size_t group) {
  const std::size_t start = ovector[2 * group];
  if (start == PCRE2_UNSET) return std::nullopt;
  return text.substr(start, ovector[2 * group + 1] - start);
}

// The shared replace loop: `append_replacement(out, ovector)` writes each match's replacement.
// At most `max_count` matches are replaced (0: all).
template <class AppendReplacement>
std::string replace_matches(const Regex& re, std::string_view text, std::size_t max_count,
                            AppendReplacement&& append_replacement) {
  std::string out;
  std::size_t copied_upto = 0;
  std::size_t count = 0;
  const bool completed = for_each_match(*re.code, text, [&](const PCRE2_SIZE* ovector) {
    out.append(text.substr(copied_upto, ovector[0] - copied_upto));
    append_replacement(out, ovector);
    copied_upto = ovector[1];
    ++count;
    return max_count == 0 || count < max_count;
  });
  if (!completed || count == 0) return std::string(text);
  out.append(text.substr(copied_upto));
  return out;
}

std::string replace_with_template(const Regex& re, std::string_view text, std::string_view tpl, std::size_t max_count) {
  if (tpl.find('$') == std::string_view::npos) {
    return replace_matches(re, text, max_count, [&](std::string& out, const PCRE2_SIZE*) { out += tpl; });
  }
  const auto pieces = parse_template(tpl, re.code->group_count, re.code.get());
  return replace_matches(re, text, max_count, [&](std::string& out, const PCRE2_SIZE* ovector) {
    append_expanded(out, pieces, [&](std::size_t group) { return ovector_group(text, ovector, group); });
  });
}

std::string replace_with_function(const Regex& re, std::string_view text, const RegexReplacer& replacer,
                                  std::size_t max_count) {
  return replace_matches(re, text, max_count, [&](std::string& out, const PCRE2_SIZE* ovector) {
    out += replacer(make_captures(re.code, text, ovector));
  });
}

}  // namespace

// -------------------------------------------------------------------------------------------------

std::optional<std::string_view> RegexCaptures::get(std::size_t index) const {
  if (index >= groups.size() || !groups[index]) return std::nullopt;
  return groups[index]->text;
}

std::optional<std::string_view> RegexCaptures::named(std::string_view name) const {
  if (!code) return std::nullopt;
  const auto number = group_number_by_name(*code, name);
  return number ? get(*number) : std::nullopt;
}

std::string_view RegexCaptures::str(std::size_t index) const { return get(index).value_or(std::string_view{}); }

std::expected<Regex, std::string> regex_compile(std::string_view pattern, std::string_view name) {
  auto translated = translate_pattern(pattern);
  if (!translated) return std::unexpected(translated.error());
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated->data()), translated->size(),
                                       kCompileOptions, &error_code, &error_offset, compile_context());
  if (!compiled) {
    return std::unexpected(fmt::format("{} at offset {} of the translated pattern \"{}\"", pcre2_message(error_code),
                                       error_offset, *translated));
  }
  // Without JIT support PCRE2 falls back to its interpreter, with the same results.
  pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);

  auto code = std::make_shared<RegexCode>();
  code->code = compiled;
  code->pattern = std::string(pattern);
  code->name = name.empty() ? code->pattern : std::string(name);
  std::uint32_t capture_count = 0;
  pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &capture_count);
  code->group_count = capture_count;
  code->group_names = read_group_names(compiled);
  return Regex{std::move(code)};
}

std::string_view regex_pattern(const Regex& re) { return re.code->pattern; }
std::string_view regex_name(const Regex& re) { return re.code->name; }
std::size_t regex_group_count(const Regex& re) { return re.code->group_count; }

std::string regex_escape(std::string_view phrase) {
  constexpr std::string_view kMeta = "#$&()*+-.?[\\]^{|}~";
  std::string out;
  out.reserve(phrase.size());
  for (const char c : phrase) {
    if (kMeta.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

bool regex_is_match(const Regex& re, std::string_view text) { return regex_find(re, text).has_value(); }

std::optional<RegexMatch> regex_find(const Regex& re, std::string_view text) {
  std::optional<RegexMatch> found;
  const bool completed = for_each_match(*re.code, text, [&](const PCRE2_SIZE* ovector) {
    found = make_match(text, ovector);
    return false;
  });
  return completed ? found : std::nullopt;
}

std::vector<RegexMatch> regex_find_all(const Regex& re, std::string_view text) {
  std::vector<RegexMatch> matches;
  const bool completed = for_each_match(*re.code, text, [&](const PCRE2_SIZE* ovector) {
    matches.push_back(make_match(text, ovector));
    return true;
  });
  if (!completed) matches.clear();
  return matches;
}

std::optional<RegexCaptures> regex_captures(const Regex& re, std::string_view text) {
  std::optional<RegexCaptures> found;
  const bool completed = for_each_match(*re.code, text, [&](const PCRE2_SIZE* ovector) {
    found = make_captures(re.code, text, ovector);
    return false;
  });
  return completed ? std::move(found) : std::nullopt;
}

std::vector<RegexCaptures> regex_captures_all(const Regex& re, std::string_view text) {
  std::vector<RegexCaptures> all;
  const bool completed = for_each_match(*re.code, text, [&](const PCRE2_SIZE* ovector) {
    all.push_back(make_captures(re.code, text, ovector));
    return true;
  });
  if (!completed) all.clear();
  return all;
}

std::vector<std::string_view> regex_split(const Regex& re, std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  const bool completed = for_each_match(*re.code, text, [&](const PCRE2_SIZE* ovector) {
    pieces.push_back(text.substr(piece_start, ovector[0] - piece_start));
    piece_start = ovector[1];
    return true;
  });
  if (!completed) return {text};
  pieces.push_back(text.substr(piece_start));
  return pieces;
}

std::string regex_expand_template(std::string_view replacement_template, const RegexCaptures& caps) {
  const std::size_t group_count = caps.groups.empty() ? 0 : caps.groups.size() - 1;
  std::string out;
  append_expanded(out, parse_template(replacement_template, group_count, caps.code.get()),
                  [&](std::size_t group) { return caps.get(group); });
  return out;
}

std::string regex_replace_all(const Regex& re, std::string_view text, std::string_view replacement_template) {
  return replace_with_template(re, text, replacement_template, 0);
}

std::string regex_replace_first(const Regex& re, std::string_view text, std::string_view replacement_template) {
  return replace_with_template(re, text, replacement_template, 1);
}

std::string regex_replace_all_literal(const Regex& re, std::string_view text, std::string_view replacement) {
  return replace_matches(re, text, 0, [&](std::string& out, const PCRE2_SIZE*) { out += replacement; });
}

std::string regex_replace_first_literal(const Regex& re, std::string_view text, std::string_view replacement) {
  return replace_matches(re, text, 1, [&](std::string& out, const PCRE2_SIZE*) { out += replacement; });
}

std::string regex_replace_all_with(const Regex& re, std::string_view text, const RegexReplacer& replacer) {
  return replace_with_function(re, text, replacer, 0);
}

std::string regex_replace_first_with(const Regex& re, std::string_view text, const RegexReplacer& replacer) {
  return replace_with_function(re, text, replacer, 1);
}

}  // namespace kavel
