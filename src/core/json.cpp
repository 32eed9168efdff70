#include "core/json.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/unicode.h"

namespace kavel {
namespace {

// Strings, integers, booleans and null as nlohmann writes them: standard escapes, UTF-8 kept as
// is. A byte sequence that is not UTF-8 is written as U+FFFD rather than throwing mid-save.
template <class Json>
void write_scalar(std::string& out, const Json& value) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <class Json>
void write_key(std::string& out, const std::string& key) {
  write_scalar(out, Json(key));
}

// indent < 0: compact layout.
template <class Json>
void write_value(std::string& out, const Json& value, int indent, int level) {
  const bool pretty = indent >= 0;
  auto newline = [&](int at_level) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent * at_level), ' ');
  };
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        if (pretty) newline(level + 1);
        write_key<Json>(out, key);
        out += pretty ? ": " : ":";
        write_value(out, member, indent, level + 1);
      }
      if (pretty) newline(level);
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        if (pretty) newline(level + 1);
        write_value(out, element, indent, level + 1);
      }
      if (pretty) newline(level);
      out += ']';
      return;
    }
    case nlohmann::json::value_t::number_float: {
      const double number = value.template get<double>();
      out += std::isfinite(number) ? shortest_float_text(number) : "null";
      return;
    }
    default:
      write_scalar(out, value);
      return;
  }
}

template <class Json>
std::string write_json(const Json& value, int indent) {
  std::string out;
  write_value(out, value, indent, 0);
  return out;
}

}  // namespace

std::string to_json_pretty(const nlohmann::ordered_json& value) { return write_json(value, 2); }
std::string to_json_pretty(const nlohmann::json& value) { return write_json(value, 2); }
std::string to_json_compact(const nlohmann::ordered_json& value) { return write_json(value, -1); }
std::string to_json_compact(const nlohmann::json& value) { return write_json(value, -1); }

void append_json_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) {
    write_scalar(out, nlohmann::json(text));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(text, plain_from);
  out += '"';
}

std::optional<double> f32_json_number(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  char buffer[32];
  // Scientific form: the plain form of a large whole number spells out every digit of its value.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  double widened = 0.0;
  std::from_chars(buffer, written.ptr, widened);
  return widened;
}

nlohmann::ordered_json f32_json(float value) {
  if (auto number = f32_json_number(value)) return *number;
  return nullptr;
}

std::string shortest_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0.0) return sign + "0.0";

  // Shortest round-trip digits in scientific form, "d.ddde+XX", then laid out in plain decimal
  // wherever the number has at most 16 digits before or 5 zeros after the decimal point.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const auto e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  std::string_view exponent_text = scientific.substr(e + 1);
  const bool negative_exponent = exponent_text.front() == '-';
  exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  if (negative_exponent) exponent = -exponent;

  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  std::string out = sign;
  if (point >= length && point <= 16) {
    out += digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (length == 1) {
    out += digits + "e" + std::to_string(exponent);
  } else {
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
  }
  return out;
}

}  // namespace kavel
