#pragma once
// One field list per record, walked by both its reader and its writer, so that a field cannot be
// read and not written, and the two cannot disagree on a key or on the order.
//
// How to use it: list the record's fields once, in key order, by specialising JsonRecord:
//   template <>
//   struct JsonRecord<DictionaryEntry> {
//     static constexpr std::string_view name = "DictionaryEntry";  // as read_record names it
//     static constexpr AbsentOptional absent = AbsentOptional::Omitted;
//     template <class Entry, class Visit>  // Entry: DictionaryEntry or const DictionaryEntry
//     static void fields(Entry& e, Visit&& visit) {
//       visit("id", FieldPresence::Required, e.id);
//       visit("from", FieldPresence::Required, e.from);
//       visit("to", FieldPresence::Required, e.to);
//     }
//   };
// A field read under a second key as well passes it last: visit("photoURL", ..., p.photo_url,
// "photoUrl"). Then `read_json_record<DictionaryEntry>` reads the record with read_record's
// rules (core/json_reader.h) and `json_record(entry)` writes every field in list order.
//
// A member's type says how its value is read and written (JsonValue): texts, flags, unsigned
// numbers, 32-bit floats (shortest text, core/json.h), optionals, lists and records that have a
// JsonRecord. A record whose members have other types (an enumeration) specialises JsonValue for
// them beside its JsonRecord.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json.h"
#include "core/json_reader.h"

namespace kavel {

// How a writer gives an optional member that holds nothing.
enum class AbsentOptional {
  Null,     // the key with null
  Omitted,  // no key at all
};

template <class Record>
struct JsonRecord;  // name, absent, fields(record, visit): see above

// How a value of type T is read and written. Unless specialised, T is a record with a JsonRecord.
template <class T>
struct JsonValue;

template <class Record>
nlohmann::ordered_json json_record(const Record& record) {
  using Fields = JsonRecord<Record>;
  auto out = nlohmann::ordered_json::object();
  Fields::fields(record, [&out](std::string_view key, FieldPresence, const auto& value, std::string_view = {}) {
    using T = std::remove_cvref_t<decltype(value)>;
    if constexpr (requires { value.has_value(); }) {
      if (Fields::absent == AbsentOptional::Omitted && !value.has_value()) return;
    }
    out[std::string(key)] = JsonValue<T>::write(value);
  });
  return out;
}

template <class Record>
JsonResult<Record> read_json_record(JsonReader& reader) {
  using Fields = JsonRecord<Record>;
  Record record;  // a Defaulted field that is missing keeps the value it has here
  std::vector<RecordField> fields;
  Fields::fields(record, [&fields](std::string_view key, FieldPresence presence, auto& target,
                                   std::string_view alias = {}) {
    using T = std::remove_cvref_t<decltype(target)>;
    fields.push_back({key, presence, assign_from(target, JsonValue<T>::read), alias});
  });
  if (auto status = read_record(reader, Fields::name, fields); !status) return std::unexpected(std::move(status.error()));
  return record;
}

template <class T>
struct JsonValue {
  static JsonResult<T> read(JsonReader& reader) { return read_json_record<T>(reader); }
  static nlohmann::ordered_json write(const T& record) { return json_record(record); }
};

// A value the JSON library writes as it is, read by `Read`.
template <class T, JsonResult<T> (*Read)(JsonReader&)>
struct PlainJsonValue {
  static JsonResult<T> read(JsonReader& reader) { return Read(reader); }
  static nlohmann::ordered_json write(const T& value) { return value; }
};

template <>
struct JsonValue<std::string> : PlainJsonValue<std::string, read_string> {};
template <>
struct JsonValue<bool> : PlainJsonValue<bool, read_bool> {};
template <>
struct JsonValue<std::uint16_t> : PlainJsonValue<std::uint16_t, read_u16> {};
template <>
struct JsonValue<std::uint32_t> : PlainJsonValue<std::uint32_t, read_u32> {};
template <>
struct JsonValue<std::uint64_t> : PlainJsonValue<std::uint64_t, read_u64> {};

template <>
struct JsonValue<float> {
  static JsonResult<float> read(JsonReader& reader) { return read_f32(reader); }
  static nlohmann::ordered_json write(float value) { return f32_json(value); }
};

// null reads as absent; absent writes as null (unless the record leaves it out, see above).
template <class T>
struct JsonValue<std::optional<T>> {
  static JsonResult<std::optional<T>> read(JsonReader& reader) { return read_optional(reader, JsonValue<T>::read); }
  static nlohmann::ordered_json write(const std::optional<T>& value) {
    return value ? JsonValue<T>::write(*value) : nlohmann::ordered_json(nullptr);
  }
};

template <class T>
struct JsonValue<std::vector<T>> {
  static JsonResult<std::vector<T>> read(JsonReader& reader) { return read_sequence(reader, JsonValue<T>::read); }
  static nlohmann::ordered_json write(const std::vector<T>& items) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& item : items) array.push_back(JsonValue<T>::write(item));
    return array;
  }
};

}  // namespace kavel
