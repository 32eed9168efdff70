#pragma once
// The strict typed JSON reader. Record readers (settings, dictionary entries, profiles, history
// ...) pull typed values straight out of the text, so the first fault in text order is the one
// reported, with the reader's exact message and, for file text, " at line L column C".
//
// Positions: lines count from 1; the column is the number of bytes read on that line when reading
// stopped, so it names the last byte consumed (or, for faults found by looking ahead, the byte
// looked at). An empty text fails "EOF while parsing a value at line 1 column 0".
//
// Every read_* function skips leading white space (space, tab, line feed, carriage return),
// reads exactly one value and leaves the reader just after it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavel {

template <class T>
using JsonResult = std::expected<T, std::string>;
using JsonStatus = std::expected<void, std::string>;

enum class JsonSource {
  Text,   // a file or other text: errors carry their position
  Value,  // the text of a value already parsed elsewhere (IPC arguments): no positions, and
          // the few messages that differ for such values (enumerations, over-long array records)
};

struct JsonReader {
  std::string_view text;
  JsonSource source = JsonSource::Text;
  std::size_t index = 0;  // first byte not yet consumed
  int depth = 0;          // arrays and objects currently open
};

// Arrays and objects may nest this deep; one more level fails "recursion limit exceeded".
inline constexpr int kJsonMaxDepth = 128;

// `message`, positioned where reading stopped (for JsonSource::Text). For record readers that
// refuse a value with a reason of their own right after reading it.
std::string json_error_here(const JsonReader& reader, std::string_view message);

// Strings must be valid UTF-8, with \u escapes of surrogates in pairs.
JsonResult<std::string> read_string(JsonReader& reader);
JsonResult<bool> read_bool(JsonReader& reader);
// Any JSON number: an integer converts to the nearest f32, any other number is read as a double
// and then rounded to the nearest f32. A number beyond the f32 range gives an infinity; whether
// that is acceptable is the caller's rule.
JsonResult<float> read_f32(JsonReader& reader);
JsonResult<double> read_f64(JsonReader& reader);
JsonResult<std::uint16_t> read_u16(JsonReader& reader);
JsonResult<std::uint32_t> read_u32(JsonReader& reader);
JsonResult<std::uint64_t> read_u64(JsonReader& reader);
JsonResult<std::int64_t> read_i64(JsonReader& reader);
// Reads and discards one value of any type (the value of a key that names no field).
JsonStatus skip_value(JsonReader& reader);

// An enumeration stored as its variant text: "toggle", or the one-member object form
// {"toggle": null}. Returns the index of the variant in `variants`.
JsonResult<std::size_t> read_variant(JsonReader& reader, std::span<const std::string_view> variants);

// Consumes a null and returns false, or returns true (consuming nothing) when another value
// follows; the building block of optional values.
JsonResult<bool> read_null_or_value(JsonReader& reader);

template <class Read>
using JsonReadType = typename std::invoke_result_t<Read&, JsonReader&>::value_type;

// null (or, inside a record, a missing key) is absent.
template <class Read>
JsonResult<std::optional<JsonReadType<Read>>> read_optional(JsonReader& reader, Read&& read) {
  auto present = read_null_or_value(reader);
  if (!present) return std::unexpected(std::move(present.error()));
  if (!*present) return std::optional<JsonReadType<Read>>{};
  auto value = read(reader);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::optional<JsonReadType<Read>>{std::move(*value)};
}

// Reads a JSON array, calling `element` once per element.
JsonStatus read_array_elements(JsonReader& reader, const std::function<JsonStatus(JsonReader&)>& element);

// A JSON array whose elements are all read by `read`; anything else is refused
// ("invalid type: null, expected a sequence").
template <class Read>
JsonResult<std::vector<JsonReadType<Read>>> read_sequence(JsonReader& reader, Read&& read) {
  std::vector<JsonReadType<Read>> items;
  auto status = read_array_elements(reader, [&](JsonReader& r) -> JsonStatus {
    auto item = read(r);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
    return {};
  });
  if (!status) return std::unexpected(std::move(status.error()));
  return items;
}

// Reader adaptors, for building record field tables.
template <class Read>
auto optional_reader(Read read) {
  return [read](JsonReader& r) { return read_optional(r, read); };
}
template <class Read>
auto sequence_reader(Read read) {
  return [read](JsonReader& r) { return read_sequence(r, read); };
}

enum class FieldPresence {
  Required,   // a missing key, or a missing position of the array form, is an error
  Defaulted,  // missing: the field keeps the value the caller gave it before reading
  Optional,   // missing key: keeps the caller's value (absent); the array form must still hold
              // its position (null allowed)
};

struct RecordField {
  std::string_view name;
  FieldPresence presence;
  std::function<JsonStatus(JsonReader&)> read;  // reads the value into the caller's record
  std::string_view alias = {};  // a second accepted key; both in one object count as a repeat
};

// A field reader that stores what `read` returns into `target`.
template <class T, class Read>
std::function<JsonStatus(JsonReader&)> assign_from(T& target, Read read) {
  return [&target, read](JsonReader& r) -> JsonStatus {
    auto value = read(r);
    if (!value) return std::unexpected(std::move(value.error()));
    target = std::move(*value);
    return {};
  };
}

// A record named `record_name` ("struct AppProfile" in messages), as a JSON object or as an array
// holding the fields by position.
// Object: keys are matched exactly; keys that name no field are skipped (any number of times);
// a field's key given twice fails "duplicate field `k`" as soon as the second key is read;
// at the closing brace the first Required field (in table order) that did not occur fails
// "missing field `k`".
// Array: element i is field i; a missing Required or Optional position fails
// "invalid length i, expected struct R with N elements"; an element past the last field fails
// "trailing characters".
JsonStatus read_record(JsonReader& reader, std::string_view record_name, std::span<const RecordField> fields);

// Refuses anything but white space after the value just read.
JsonStatus finish_json_text(JsonReader& reader);

// Reads a whole text holding exactly one value, read by `read`.
template <class Read>
JsonResult<JsonReadType<Read>> read_json_text(std::string_view text, Read&& read,
                                              JsonSource source = JsonSource::Text) {
  JsonReader reader{text, source};
  auto value = read(reader);
  if (!value) return std::unexpected(std::move(value.error()));
  if (auto end = finish_json_text(reader); !end) return std::unexpected(std::move(end.error()));
  return std::move(*value);
}

}  // namespace kavel
