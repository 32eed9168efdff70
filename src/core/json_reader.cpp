#include "core/json_reader.h"

#include "core/debug_text.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/json.h"
#include "core/unicode.h"

namespace kavel {
namespace {

namespace text {
constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view expected_list_comma = "expected `,` or `]`";
constexpr std::string_view expected_object_comma = "expected `,` or `}`";
constexpr std::string_view expected_ident = "expected ident";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view number_out_of_range = "number out of range";
constexpr std::string_view invalid_code_point = "invalid unicode code point";
constexpr std::string_view control_character = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view key_must_be_string = "key must be a string";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view trailing_comma = "trailing comma";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view unexpected_end_of_escape = "unexpected end of hex escape";
constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace text

// ---- positions and failures ----

std::string positioned(const JsonReader& r, std::size_t consumed, std::string_view message) {
  if (r.source == JsonSource::Value) return std::string(message);
  const std::string_view head = r.text.substr(0, consumed);
  const auto last_newline = head.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const auto line = 1 + std::count(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  return fmt::format("{} at line {} column {}", message, line, consumed - line_start);
}

// A fault reported where reading stopped.
std::unexpected<std::string> fail(const JsonReader& r, std::string_view message) {
  return std::unexpected(positioned(r, r.index, message));
}

// A fault in the byte being looked at, not yet consumed.
std::unexpected<std::string> fail_ahead(const JsonReader& r, std::string_view message) {
  return std::unexpected(positioned(r, std::min(r.text.size(), r.index + 1), message));
}

// ---- the cursor ----

std::optional<char> peek(const JsonReader& r) {
  if (r.index >= r.text.size()) return std::nullopt;
  return r.text[r.index];
}

char peek_or_nul(const JsonReader& r) { return peek(r).value_or('\0'); }

void eat(JsonReader& r) { ++r.index; }

std::optional<char> next_char(JsonReader& r) {
  auto c = peek(r);
  if (c) eat(r);
  return c;
}

std::optional<char> skip_white_space(JsonReader& r) {
  while (r.index < r.text.size()) {
    const char c = r.text[r.index];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++r.index;
  }
  return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

JsonStatus enter_container(JsonReader& r) {
  if (r.depth >= kJsonMaxDepth) return fail_ahead(r, text::recursion_limit);
  ++r.depth;
  return {};
}

void leave_container(JsonReader& r) { --r.depth; }

// The rest of a literal whose first letter was consumed.
JsonStatus parse_literal_rest(JsonReader& r, std::string_view rest) {
  for (char expected : rest) {
    auto c = next_char(r);
    if (!c) return fail(r, text::eof_value);
    if (*c != expected) return fail(r, text::expected_ident);
  }
  return {};
}

// ---- strings ----

void append_utf8(std::string& out, std::uint32_t code_point) {
  char buffer[4];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, code_point);
  out.append(buffer, static_cast<std::size_t>(length));
}

JsonResult<std::uint16_t> decode_hex_escape(JsonReader& r) {
  if (r.text.size() - r.index < 4) {
    r.index = r.text.size();
    return fail(r, text::eof_string);
  }
  std::uint16_t value = 0;
  const char* first = r.text.data() + r.index;
  const auto parsed = std::from_chars(first, first + 4, value, 16);
  r.index += 4;
  if (parsed.ec != std::errc{} || parsed.ptr != first + 4) return fail(r, text::invalid_escape);
  return value;
}

// \uXXXX, with UTF-16 surrogates required to come in pairs.
JsonStatus parse_unicode_escape(JsonReader& r, std::string& out) {
  auto high = decode_hex_escape(r);
  if (!high) return std::unexpected(std::move(high.error()));
  if (*high >= 0xDC00 && *high <= 0xDFFF) return fail(r, text::lone_surrogate);
  if (*high < 0xD800 || *high > 0xDBFF) {
    append_utf8(out, *high);
    return {};
  }
  for (char expected : {'\\', 'u'}) {
    auto c = peek(r);
    if (!c) return fail(r, text::eof_string);
    eat(r);
    if (*c != expected) return fail(r, text::unexpected_end_of_escape);
  }
  auto low = decode_hex_escape(r);
  if (!low) return std::unexpected(std::move(low.error()));
  if (*low < 0xDC00 || *low > 0xDFFF) return fail(r, text::lone_surrogate);
  append_utf8(out, 0x10000u + ((std::uint32_t{*high} - 0xD800u) << 10) + (std::uint32_t{*low} - 0xDC00u));
  return {};
}

// After the backslash. `strict` checks \u escapes as text (skipped values only check their form).
JsonStatus parse_escape(JsonReader& r, std::string& out, bool strict) {
  auto c = next_char(r);
  if (!c) return fail(r, text::eof_string);
  switch (*c) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': {
      if (strict) return parse_unicode_escape(r, out);
      auto skipped = decode_hex_escape(r);
      if (!skipped) return std::unexpected(std::move(skipped.error()));
      return {};
    }
    default:
      return fail(r, text::invalid_escape);
  }
}

// After the opening quote; leaves the reader after the closing one.
JsonResult<std::string> parse_string(JsonReader& r, bool strict) {
  std::string out;
  std::size_t run_start = r.index;
  for (;;) {
    while (r.index < r.text.size()) {
      const auto c = static_cast<unsigned char>(r.text[r.index]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++r.index;
    }
    if (r.index == r.text.size()) return fail(r, text::eof_string);
    out.append(r.text.substr(run_start, r.index - run_start));
    const char c = r.text[r.index];
    eat(r);
    if (c == '"') break;
    if (c != '\\') return fail(r, text::control_character);
    if (auto escape = parse_escape(r, out, strict); !escape) return std::unexpected(std::move(escape.error()));
    run_start = r.index;
  }
  if (strict && !is_valid_utf8(out)) return fail(r, text::invalid_code_point);
  return out;
}

// ---- numbers ----

using Number = std::variant<std::uint64_t, std::int64_t, double>;

std::string describe(const Number& number) {
  if (const auto* u = std::get_if<std::uint64_t>(&number)) return fmt::format("integer `{}`", *u);
  if (const auto* i = std::get_if<std::int64_t>(&number)) return fmt::format("integer `{}`", *i);
  return fmt::format("floating point `{}`", shortest_float_text(std::get<double>(number)));
}

// Whether a decimal text that does not fit a double is too large (rather than too small).
bool overflows(std::string_view number) {
  if (number.front() == '-') number.remove_prefix(1);
  const auto exponent_at = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponent_at);
  long long magnitude = 0;  // position of the first significant digit relative to the point
  const auto point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const auto first_significant = whole.find_first_not_of('0');
  if (first_significant != std::string_view::npos) {
    magnitude = static_cast<long long>(whole.size() - first_significant);
  } else if (point != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(point + 1);
    const auto nonzero = fraction.find_first_not_of('0');
    magnitude = -static_cast<long long>(nonzero == std::string_view::npos ? fraction.size() : nonzero);
  }
  if (exponent_at != std::string_view::npos) {
    std::string_view exponent = number.substr(exponent_at + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '+' || exponent.front() == '-') exponent.remove_prefix(1);
    long long value = 0;
    for (char c : exponent) value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);
    magnitude += negative ? -value : value;
  }
  return magnitude > 0;
}

JsonResult<Number> number_value(const JsonReader& r, std::string_view number, bool is_float) {
  const bool negative = number.front() == '-';
  if (!is_float) {
    const std::string_view digits = number.substr(negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (parsed.ec == std::errc{}) {
      if (!negative) return Number{magnitude};
      if (magnitude == 0) return Number{-0.0};
      if (magnitude <= std::uint64_t{1} << 63) return Number{static_cast<std::int64_t>(0 - magnitude)};
    }
  }
  double value = 0.0;
  const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    if (overflows(number)) return fail(r, text::number_out_of_range);
    value = negative ? -0.0 : 0.0;
  }
  return Number{value};
}

// From the first digit (a leading minus already consumed). `value` false only checks the form.
JsonResult<Number> parse_number(JsonReader& r, std::size_t start, bool value) {
  auto first = next_char(r);
  if (!first) return fail(r, text::eof_value);
  if (*first == '0') {
    if (is_digit(peek_or_nul(r))) return fail_ahead(r, text::invalid_number);
  } else if (is_digit(*first)) {
    while (is_digit(peek_or_nul(r))) eat(r);
  } else {
    return fail(r, text::invalid_number);
  }
  bool is_float = false;
  if (peek_or_nul(r) == '.') {
    eat(r);
    bool any_digit = false;
    while (is_digit(peek_or_nul(r))) {
      eat(r);
      any_digit = true;
    }
    if (!any_digit) return fail_ahead(r, peek(r) ? text::invalid_number : text::eof_value);
    is_float = true;
  }
  if (const char c = peek_or_nul(r); c == 'e' || c == 'E') {
    eat(r);
    if (const char sign = peek_or_nul(r); sign == '+' || sign == '-') eat(r);
    auto digit = next_char(r);
    if (!digit) return fail(r, text::eof_value);
    if (!is_digit(*digit)) return fail(r, text::invalid_number);
    while (is_digit(peek_or_nul(r))) eat(r);
    is_float = true;
  }
  if (!value) return Number{0.0};
  return number_value(r, r.text.substr(start, r.index - start), is_float);
}

// At a '-' or a digit.
JsonResult<Number> parse_signed_number(JsonReader& r, bool value = true) {
  const std::size_t start = r.index;
  if (peek_or_nul(r) == '-') eat(r);
  return parse_number(r, start, value);
}

// ---- type faults ----

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

// The value ahead is of the wrong type: read it (a scalar) to name it in the message.
std::unexpected<std::string> wrong_type(JsonReader& r, std::string_view expected) {
  const char c = peek_or_nul(r);
  switch (c) {
    case 'n':
    case 't':
    case 'f': {
      eat(r);
      const std::string_view rest = c == 'n' ? "ull" : c == 't' ? "rue" : "alse";
      if (auto literal = parse_literal_rest(r, rest); !literal) return std::unexpected(std::move(literal.error()));
      return fail(r, invalid_type(c == 'n' ? "null" : c == 't' ? "boolean `true`" : "boolean `false`", expected));
    }
    case '"': {
      eat(r);
      auto s = parse_string(r, true);
      if (!s) return std::unexpected(std::move(s.error()));
      return fail(r, invalid_type("string " + debug_quoted(*s), expected));
    }
    case '[':
      return fail(r, invalid_type("sequence", expected));
    case '{':
      return fail(r, invalid_type("map", expected));
    default:
      if (c == '-' || is_digit(c)) {
        auto number = parse_signed_number(r);
        if (!number) return std::unexpected(std::move(number.error()));
        return fail(r, invalid_type(describe(*number), expected));
      }
      return fail_ahead(r, text::expected_value);
  }
}

// A number for a numeric field; anything else is named in the type fault.
JsonResult<Number> read_number(JsonReader& r, std::string_view expected) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c == '-' || is_digit(*c)) return parse_signed_number(r);
  return wrong_type(r, expected);
}

template <class Unsigned>
JsonResult<Unsigned> read_unsigned(JsonReader& r, std::string_view expected) {
  auto number = read_number(r, expected);
  if (!number) return std::unexpected(std::move(number.error()));
  if (const auto* u = std::get_if<std::uint64_t>(&*number)) {
    if (*u <= std::numeric_limits<Unsigned>::max()) return static_cast<Unsigned>(*u);
    return fail(r, invalid_value(describe(*number), expected));
  }
  if (std::holds_alternative<std::int64_t>(*number)) return fail(r, invalid_value(describe(*number), expected));
  return fail(r, invalid_type(describe(*number), expected));
}

// Round to nearest; beyond the f32 range the result is an infinity.
float nearest_f32(double value) {
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // FLT_MAX plus half its last step
  if (value >= kRoundsToInfinity) return std::numeric_limits<float>::infinity();
  if (value <= -kRoundsToInfinity) return -std::numeric_limits<float>::infinity();
  if (std::fabs(value) > FLT_MAX) return value > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(value);
}

// ---- containers ----

// Before each element of an array: whether one follows.
JsonResult<bool> has_next_element(JsonReader& r, bool& first) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_list);
  if (*c == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (*c != ',') return fail_ahead(r, text::expected_list_comma);
  eat(r);
  auto after = skip_white_space(r);
  if (!after) return fail_ahead(r, text::eof_value);
  if (*after == ']') return fail_ahead(r, text::trailing_comma);
  return true;
}

JsonStatus end_array(JsonReader& r) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_list);
  if (*c == ']') {
    eat(r);
    return {};
  }
  if (*c == ',') {
    eat(r);
    if (skip_white_space(r) == ']') return fail_ahead(r, text::trailing_comma);
  }
  return fail_ahead(r, text::trailing_characters);
}

JsonStatus end_object(JsonReader& r) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_object);
  if (*c == '}') {
    eat(r);
    return {};
  }
  return fail_ahead(r, *c == ',' ? text::trailing_comma : text::trailing_characters);
}

JsonStatus parse_colon(JsonReader& r) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_object);
  if (*c != ':') return fail_ahead(r, text::expected_colon);
  eat(r);
  return {};
}

// Before each key of an object: the key, or nullopt at the closing brace (not consumed).
JsonResult<std::optional<std::string>> next_key(JsonReader& r, bool& first) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_object);
  if (*c == '}') return std::optional<std::string>{};
  if (*c == ',' && !first) {
    eat(r);
    c = skip_white_space(r);
  } else if (first) {
    first = false;
  } else {
    return fail_ahead(r, text::expected_object_comma);
  }
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c == '}') return fail_ahead(r, text::trailing_comma);
  if (*c != '"') return fail_ahead(r, text::key_must_be_string);
  eat(r);
  auto key = parse_string(r, true);
  if (!key) return std::unexpected(std::move(key.error()));
  return std::optional<std::string>{std::move(*key)};
}

// ---- enumerations ----

std::string expected_variants(std::span<const std::string_view> variants) {
  if (variants.size() == 1) return fmt::format("`{}`", variants[0]);
  if (variants.size() == 2) return fmt::format("`{}` or `{}`", variants[0], variants[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) out += fmt::format("{}`{}`", i == 0 ? "" : ", ", variants[i]);
  return out;
}

std::string unknown_variant(std::string_view found, std::span<const std::string_view> variants) {
  if (variants.empty()) return fmt::format("unknown variant `{}`, there are no variants", found);
  return fmt::format("unknown variant `{}`, expected {}", found, expected_variants(variants));
}

JsonResult<std::size_t> read_variant_name(JsonReader& r, std::span<const std::string_view> variants) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c != '"') return wrong_type(r, "variant identifier");
  eat(r);
  auto name = parse_string(r, true);
  if (!name) return std::unexpected(std::move(name.error()));
  const auto found = std::find(variants.begin(), variants.end(), *name);
  if (found == variants.end()) return fail(r, unknown_variant(*name, variants));
  return static_cast<std::size_t>(found - variants.begin());
}

// The null that goes with a variant in the one-member object form.
JsonStatus read_unit(JsonReader& r) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c != 'n') return wrong_type(r, "unit");
  eat(r);
  return parse_literal_rest(r, "ull");
}

// {"variant": null}, at the opening brace.
JsonResult<std::size_t> read_variant_object(JsonReader& r, std::span<const std::string_view> variants) {
  if (auto entered = enter_container(r); !entered) return std::unexpected(std::move(entered.error()));
  eat(r);
  auto index = read_variant_name(r, variants);
  if (!index) return index;
  if (auto colon = parse_colon(r); !colon) return std::unexpected(std::move(colon.error()));
  if (auto unit = read_unit(r); !unit) return std::unexpected(std::move(unit.error()));
  leave_container(r);
  auto c = skip_white_space(r);
  if (!c) return fail(r, text::eof_object);
  if (*c != '}') return fail(r, text::expected_value);
  eat(r);
  return index;
}

// Members of the object ahead, without consuming it (the text of a parsed value is well formed).
std::size_t count_members(JsonReader r) {
  std::size_t members = 0;
  bool first = true;
  eat(r);
  while (true) {
    auto key = next_key(r, first);
    if (!key || !*key || !parse_colon(r) || !skip_value(r)) return members;
    ++members;
  }
}

// ---- records ----

// A record fault found by the record rules rather than by reading a value (missing or duplicate
// field, short array): it is placed once the record's closing bracket has been looked at.
struct RecordFault {
  std::string message;
  bool placed;
};

using RecordOutcome = std::expected<std::size_t, RecordFault>;  // elements read (array form)

RecordOutcome placed_fault(std::string message) { return std::unexpected(RecordFault{std::move(message), true}); }
RecordOutcome unplaced_fault(std::string message) { return std::unexpected(RecordFault{std::move(message), false}); }

RecordOutcome read_record_members(JsonReader& r, std::span<const RecordField> fields) {
  std::vector<bool> seen(fields.size(), false);
  bool first = true;
  for (;;) {
    auto key = next_key(r, first);
    if (!key) return placed_fault(std::move(key.error()));
    if (!*key) break;
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const RecordField& f) {
      return f.name == **key || (!f.alias.empty() && f.alias == **key);
    });
    if (field == fields.end()) {
      if (auto colon = parse_colon(r); !colon) return placed_fault(std::move(colon.error()));
      if (auto skipped = skip_value(r); !skipped) return placed_fault(std::move(skipped.error()));
      continue;
    }
    const auto i = static_cast<std::size_t>(field - fields.begin());
    if (seen[i]) return unplaced_fault(fmt::format("duplicate field `{}`", field->name));
    seen[i] = true;
    if (auto colon = parse_colon(r); !colon) return placed_fault(std::move(colon.error()));
    if (auto read = field->read(r); !read) return placed_fault(std::move(read.error()));
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].presence == FieldPresence::Required) {
      return unplaced_fault(fmt::format("missing field `{}`", fields[i].name));
    }
  }
  return 0;
}

RecordOutcome read_record_elements(JsonReader& r, std::string_view record_name, std::span<const RecordField> fields) {
  bool first = true;
  std::size_t read_count = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto more = has_next_element(r, first);
    if (!more) return placed_fault(std::move(more.error()));
    if (!*more) {
      if (fields[i].presence == FieldPresence::Defaulted) continue;
      return unplaced_fault(
          fmt::format("invalid length {}, expected struct {} with {} elements", i, record_name, fields.size()));
    }
    if (auto read = fields[i].read(r); !read) return placed_fault(std::move(read.error()));
    ++read_count;
  }
  return read_count;
}

// The end of an array-form record read from a parsed value: surplus elements are counted.
JsonStatus end_record_array_of_value(JsonReader& r, std::size_t read_count) {
  std::size_t length = read_count;
  while (skip_white_space(r) == ',') {
    eat(r);
    if (auto skipped = skip_value(r); !skipped) return skipped;
    ++length;
  }
  if (auto end = end_array(r); !end) return end;
  if (length == read_count) return {};
  return fail(r, fmt::format("invalid length {}, expected fewer elements in array", length));
}

}  // namespace

// ---- public ----

std::string json_error_here(const JsonReader& reader, std::string_view message) {
  return positioned(reader, reader.index, message);
}

JsonResult<std::string> read_string(JsonReader& r) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c != '"') return wrong_type(r, "a string");
  eat(r);
  return parse_string(r, true);
}

JsonResult<bool> read_bool(JsonReader& r) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c != 't' && *c != 'f') return wrong_type(r, "a boolean");
  eat(r);
  auto literal = parse_literal_rest(r, *c == 't' ? "rue" : "alse");
  if (!literal) return std::unexpected(std::move(literal.error()));
  return *c == 't';
}

JsonResult<float> read_f32(JsonReader& r) {
  auto number = read_number(r, "f32");
  if (!number) return std::unexpected(std::move(number.error()));
  if (const auto* u = std::get_if<std::uint64_t>(&*number)) return static_cast<float>(*u);
  if (const auto* i = std::get_if<std::int64_t>(&*number)) return static_cast<float>(*i);
  return nearest_f32(std::get<double>(*number));
}

JsonResult<double> read_f64(JsonReader& r) {
  auto number = read_number(r, "f64");
  if (!number) return std::unexpected(std::move(number.error()));
  if (const auto* u = std::get_if<std::uint64_t>(&*number)) return static_cast<double>(*u);
  if (const auto* i = std::get_if<std::int64_t>(&*number)) return static_cast<double>(*i);
  return std::get<double>(*number);
}

JsonResult<std::uint16_t> read_u16(JsonReader& r) { return read_unsigned<std::uint16_t>(r, "u16"); }
JsonResult<std::uint32_t> read_u32(JsonReader& r) { return read_unsigned<std::uint32_t>(r, "u32"); }
JsonResult<std::uint64_t> read_u64(JsonReader& r) { return read_unsigned<std::uint64_t>(r, "u64"); }

JsonResult<std::int64_t> read_i64(JsonReader& r) {
  auto number = read_number(r, "i64");
  if (!number) return std::unexpected(std::move(number.error()));
  if (const auto* i = std::get_if<std::int64_t>(&*number)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(&*number)) {
    if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(*u);
    return fail(r, invalid_value(describe(*number), "i64"));
  }
  return fail(r, invalid_type(describe(*number), "i64"));
}

JsonResult<bool> read_null_or_value(JsonReader& r) {
  if (skip_white_space(r) != 'n') return true;
  eat(r);
  auto literal = parse_literal_rest(r, "ull");
  if (!literal) return std::unexpected(std::move(literal.error()));
  return false;
}

// Walks the value without building it, keeping the open containers on a stack so that deeply
// nested input cannot exhaust the call stack.
JsonStatus skip_value(JsonReader& r) {
  const int base_depth = r.depth;
  std::vector<char> open;  // enclosing containers, innermost last
  for (;;) {
    auto c = skip_white_space(r);
    if (!c) return fail_ahead(r, text::eof_value);
    switch (*c) {
      case 'n':
      case 't':
      case 'f': {
        eat(r);
        if (auto literal = parse_literal_rest(r, *c == 'n' ? "ull" : *c == 't' ? "rue" : "alse"); !literal) {
          return literal;
        }
        break;
      }
      case '"': {
        eat(r);
        if (auto s = parse_string(r, false); !s) return std::unexpected(std::move(s.error()));
        break;
      }
      case '[':
      case '{':
        if (base_depth + static_cast<int>(open.size()) >= kJsonMaxDepth) return fail_ahead(r, text::recursion_limit);
        eat(r);
        open.push_back(*c);
        break;
      default:
        if (*c == '-' || is_digit(*c)) {
          if (auto number = parse_signed_number(r, false); !number) return std::unexpected(std::move(number.error()));
          break;
        }
        return fail_ahead(r, text::expected_value);
    }
    // A container just opened may close at once; after a value, the enclosing containers either
    // go on with a comma or close.
    bool just_opened = *c == '[' || *c == '{';
    for (;;) {
      if (open.empty()) return {};
      const char frame = open.back();
      auto next = skip_white_space(r);
      if (!next) return fail_ahead(r, frame == '[' ? text::eof_list : text::eof_object);
      if (*next == (frame == '[' ? ']' : '}')) {
        eat(r);
        open.pop_back();
        just_opened = false;
        continue;
      }
      if (just_opened) break;
      if (*next != ',') return fail_ahead(r, frame == '[' ? text::expected_list_comma : text::expected_object_comma);
      eat(r);
      break;
    }
    if (open.back() == '{') {
      auto quote = skip_white_space(r);
      if (!quote) return fail_ahead(r, text::eof_object);
      if (*quote != '"') return fail_ahead(r, text::key_must_be_string);
      eat(r);
      if (auto key = parse_string(r, false); !key) return std::unexpected(std::move(key.error()));
      if (auto colon = parse_colon(r); !colon) return colon;
    }
  }
}

JsonResult<std::size_t> read_variant(JsonReader& r, std::span<const std::string_view> variants) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c == '"') return read_variant_name(r, variants);
  if (r.source == JsonSource::Value) {
    // A parsed value names its variant by a string or a map of exactly one member.
    if (*c != '{') return wrong_type(r, "string or map");
    if (count_members(r) != 1) return fail(r, invalid_value("map", "map with a single key"));
    return read_variant_object(r, variants);
  }
  if (*c == '{') return read_variant_object(r, variants);
  return fail_ahead(r, text::expected_value);
}

JsonStatus read_array_elements(JsonReader& r, const std::function<JsonStatus(JsonReader&)>& element) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c != '[') return wrong_type(r, "a sequence");
  if (auto entered = enter_container(r); !entered) return entered;
  eat(r);
  bool first = true;
  for (;;) {
    auto more = has_next_element(r, first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (auto read = element(r); !read) return read;
  }
  leave_container(r);
  return end_array(r);
}

JsonStatus read_record(JsonReader& r, std::string_view record_name, std::span<const RecordField> fields) {
  auto c = skip_white_space(r);
  if (!c) return fail_ahead(r, text::eof_value);
  if (*c != '{' && *c != '[') return wrong_type(r, fmt::format("struct {}", record_name));
  if (auto entered = enter_container(r); !entered) return entered;
  eat(r);
  const bool object_form = *c == '{';
  auto outcome = object_form ? read_record_members(r, fields) : read_record_elements(r, record_name, fields);
  leave_container(r);
  if (!outcome && outcome.error().placed) return std::unexpected(std::move(outcome.error().message));
  // The closing bracket is looked at even after a record fault, which is then placed after it.
  JsonStatus end;
  if (object_form) {
    end = end_object(r);
  } else if (r.source == JsonSource::Value && outcome) {
    end = end_record_array_of_value(r, *outcome);
  } else {
    end = end_array(r);
  }
  if (!outcome) return fail(r, outcome.error().message);
  return end;
}

JsonStatus finish_json_text(JsonReader& r) {
  if (skip_white_space(r)) return fail_ahead(r, text::trailing_characters);
  return {};
}

}  // namespace kavel
