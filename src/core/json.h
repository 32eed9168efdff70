#pragma once
// JSON writing helpers on nlohmann/json. Files and replies are written in two layouts: pretty
// (two-space indentation, one member or element per line, empty containers as {} and [], no
// final newline) and compact (no white space at all). Floats are written as the shortest text
// that reads back as the same value, so a 32-bit float stored with f32_json reads "99.9" and
// never as its widened double 99.90000152587891.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavel {

std::string to_json_pretty(const nlohmann::ordered_json& value);
std::string to_json_pretty(const nlohmann::json& value);
std::string to_json_compact(const nlohmann::ordered_json& value);
std::string to_json_compact(const nlohmann::json& value);

// Appends `text` as a JSON string exactly as the JSON library writes it (compact, UTF-8 kept as
// is, ill-formed UTF-8 as U+FFFD), without building a value: for replies written as text.
void append_json_string(std::string& out, std::string_view text);

// The number to store in a JSON value for a 32-bit float: the double nearest to the float's
// shortest decimal text, so every writer prints that text. nullopt when the float is NaN or
// infinite, which JSON cannot hold.
std::optional<double> f32_json_number(float value);

// The JSON value of a 32-bit float: that number, or null when the float is not finite.
nlohmann::ordered_json f32_json(float value);

// The shortest digits that read back as the same double, with ".0" on whole numbers and an
// exponent only for very large or very small magnitudes: "8767.0", "0.25", "1e20", "1.5e-7".
// NaN and infinities give "NaN", "inf" and "-inf" (for messages; JSON writers write null).
std::string shortest_float_text(double value);

// Sets `key` only when the optional holds a value: absent options are left out of records.
template <class Object, class T>
void put_if_present(Object& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

}  // namespace kavel
