#pragma once
// A small record family shaped like the stored preferences: required, defaulted and optional
// fields, an enumeration, a u16, a float and a list of nested records.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_reader.h"

namespace kavel::test {

enum class Mode { HoldToTalk, Toggle };
inline constexpr std::array<std::string_view, 2> kModeNames{"hold_to_talk", "toggle"};

struct Entry {
  std::string id;
  std::string from;
  std::string to;
  bool operator==(const Entry&) const = default;
};

struct Sample {
  std::string name;
  Mode mode = Mode::HoldToTalk;
  std::optional<std::string> device;                // Optional
  bool paused = false;
  float threshold = 0.25f;                          // Defaulted
  std::uint16_t port = 8767;                        // Defaulted
  std::optional<std::string> hotkey = "Ctrl+Alt+T";  // Defaulted; null reads as absent
  std::vector<Entry> entries{{"d1", "kavel ai", "Kavel"}};
};

inline JsonResult<Mode> read_mode(JsonReader& r) {
  auto index = read_variant(r, kModeNames);
  if (!index) return std::unexpected(index.error());
  return static_cast<Mode>(*index);
}

inline JsonResult<Entry> read_entry(JsonReader& r) {
  Entry entry;
  const RecordField fields[] = {
      {"id", FieldPresence::Required, assign_from(entry.id, read_string)},
      {"from", FieldPresence::Required, assign_from(entry.from, read_string)},
      {"to", FieldPresence::Required, assign_from(entry.to, read_string)},
  };
  if (auto status = read_record(r, "Entry", fields); !status) return std::unexpected(status.error());
  return entry;
}

inline JsonResult<Sample> read_sample(JsonReader& r) {
  Sample sample;
  const RecordField fields[] = {
      {"name", FieldPresence::Required, assign_from(sample.name, read_string)},
      {"mode", FieldPresence::Required, assign_from(sample.mode, read_mode)},
      {"device", FieldPresence::Optional, assign_from(sample.device, optional_reader(read_string))},
      {"paused", FieldPresence::Required, assign_from(sample.paused, read_bool)},
      {"threshold", FieldPresence::Defaulted, assign_from(sample.threshold, read_f32)},
      {"port", FieldPresence::Defaulted, assign_from(sample.port, read_u16)},
      {"hotkey", FieldPresence::Defaulted, assign_from(sample.hotkey, optional_reader(read_string))},
      {"entries", FieldPresence::Defaulted, assign_from(sample.entries, sequence_reader(read_entry))},
  };
  if (auto status = read_record(r, "Sample", fields); !status) return std::unexpected(status.error());
  return sample;
}

inline JsonResult<Sample> parse_sample(std::string_view text) { return read_json_text(text, read_sample); }

}  // namespace kavel::test
