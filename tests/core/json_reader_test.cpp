#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "core/json_test_records.h"

namespace kavel {
namespace {

using test::Entry;
using test::Mode;
using test::parse_sample;
using test::Sample;

struct ErrorCase {
  const char* name;
  std::string text;
  std::string error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class SampleErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SampleErrors, FailWithTheReadersTextAndPosition) {
  const auto& c = GetParam();
  auto result = parse_sample(c.text);
  ASSERT_FALSE(result.has_value()) << c.text;
  EXPECT_EQ(result.error(), c.error) << c.text;
}

// Syntax faults: the position is the last byte consumed, or the byte looked at for faults found
// by looking ahead; an empty text stops at column 0.
INSTANTIATE_TEST_SUITE_P(
    Syntax, SampleErrors,
    ::testing::Values(
        ErrorCase{"empty", "", "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"only_blanks", "   ", "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"byte_order_mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        ErrorCase{"not_json", "x", "expected value at line 1 column 1"},
        ErrorCase{"open_brace_only", "{", "EOF while parsing an object at line 1 column 1"},
        ErrorCase{"eof_before_colon", R"({"name")", "EOF while parsing an object at line 1 column 7"},
        ErrorCase{"missing_colon", R"({"name" "n"})", "expected `:` at line 1 column 9"},
        ErrorCase{"missing_comma", R"({"name":"n" "mode":1})", "expected `,` or `}` at line 1 column 13"},
        ErrorCase{"trailing_comma", R"({"name":"n",})", "trailing comma at line 1 column 13"},
        ErrorCase{"eof_after_comma", R"({"name":"n",)", "EOF while parsing a value at line 1 column 12"},
        ErrorCase{"bare_key", R"({name:1})", "key must be a string at line 1 column 2"},
        ErrorCase{"unterminated_string", R"({"name":"abc)", "EOF while parsing a string at line 1 column 12"},
        ErrorCase{"bad_escape", R"({"name":"a\qb"})", "invalid escape at line 1 column 12"},
        ErrorCase{"control_character", "{\"name\":\"a\x01\"}",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
        ErrorCase{"unpaired_high_surrogate", R"({"name":"\uD800"})", "unexpected end of hex escape at line 1 column 16"},
        ErrorCase{"lone_low_surrogate", R"({"name":"\uDC00"})", "lone leading surrogate in hex escape at line 1 column 15"},
        ErrorCase{"bad_hex", R"({"name":"\u12G4"})", "invalid escape at line 1 column 15"},
        ErrorCase{"invalid_utf8", "{\"name\":\"\xC3\x28\"}", "invalid unicode code point at line 1 column 12"},
        ErrorCase{"leading_zero", R"({"port":01})", "invalid number at line 1 column 10"},
        ErrorCase{"no_fraction_digit", R"({"port":1.})", "invalid number at line 1 column 11"},
        ErrorCase{"lone_minus", R"({"port":-})", "invalid number at line 1 column 10"},
        ErrorCase{"no_exponent_digit", R"({"port":1e})", "invalid number at line 1 column 11"},
        ErrorCase{"out_of_range", R"({"threshold":1e400})", "number out of range at line 1 column 18"},
        ErrorCase{"negative_out_of_range", R"({"threshold":-1e400})", "number out of range at line 1 column 19"},
        ErrorCase{"bad_literal", R"({"paused":tru})", "expected ident at line 1 column 14"},
        ErrorCase{"cut_literal", R"({"paused":nul)", "EOF while parsing a value at line 1 column 13"},
        ErrorCase{"skipped_value_trailing_comma", R"({"x":[1,]})", "expected value at line 1 column 9"},
        ErrorCase{"skipped_object_trailing_comma", R"({"x":{"a":1,}})", "key must be a string at line 1 column 13"},
        ErrorCase{"skipped_value_unclosed", R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
        ErrorCase{"trailing_characters", R"({"name":"n","mode":"toggle","paused":false} x)",
                  "trailing characters at line 1 column 45"},
        ErrorCase{"second_line", "{\n  \"name\": \"n\",\n  \"mode\" \"toggle\"\n}", "expected `:` at line 3 column 10"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Record rules and typed faults: a type fault is placed after the value it names (before an
// array or object, which is not read); record faults after the record's closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Typed, SampleErrors,
    ::testing::Values(
        ErrorCase{"not_a_record", "5", "invalid type: integer `5`, expected struct Sample at line 1 column 1"},
        ErrorCase{"string_record", R"("s")", "invalid type: string \"s\", expected struct Sample at line 1 column 3"},
        ErrorCase{"null_record", "null", "invalid type: null, expected struct Sample at line 1 column 4"},
        ErrorCase{"empty_object", "{}", "missing field `name` at line 1 column 2"},
        ErrorCase{"missing_mode", R"({"name":"n"})", "missing field `mode` at line 1 column 12"},
        ErrorCase{"missing_on_last_line", "{\n  \"name\": \"n\"\n}", "missing field `mode` at line 3 column 1"},
        ErrorCase{"key_case_differs", R"({"Name":"n","mode":"toggle","paused":false})", "missing field `name` at line 1 column 43"},
        ErrorCase{"duplicate", R"({"name":"a","name":"a"})", "duplicate field `name` at line 1 column 18"},
        ErrorCase{"duplicate_before_blank", R"({"name":"a","name" :1})", "duplicate field `name` at line 1 column 19"},
        ErrorCase{"string_is_integer", R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        ErrorCase{"string_is_null", R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
        ErrorCase{"string_is_sequence", R"({"name":[1]})", "invalid type: sequence, expected a string at line 1 column 8"},
        ErrorCase{"string_is_map", R"({"name":{}})", "invalid type: map, expected a string at line 1 column 8"},
        ErrorCase{"bool_is_string", R"({"paused":"x"})", "invalid type: string \"x\", expected a boolean at line 1 column 13"},
        ErrorCase{"bool_is_integer", R"({"paused":1})", "invalid type: integer `1`, expected a boolean at line 1 column 11"},
        ErrorCase{"u16_is_float", R"({"port":8767.0})", "invalid type: floating point `8767.0`, expected u16 at line 1 column 14"},
        ErrorCase{"u16_exponent", R"({"port":1e3})", "invalid type: floating point `1000.0`, expected u16 at line 1 column 11"},
        ErrorCase{"u16_too_large", R"({"port":70000})", "invalid value: integer `70000`, expected u16 at line 1 column 13"},
        ErrorCase{"u16_negative", R"({"port":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 10"},
        ErrorCase{"f32_is_null", R"({"threshold":null})", "invalid type: null, expected f32 at line 1 column 17"},
        ErrorCase{"f32_is_string", R"({"threshold":"0.5"})", "invalid type: string \"0.5\", expected f32 at line 1 column 18"},
        ErrorCase{"list_is_null", R"({"entries":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        ErrorCase{"element_is_integer", R"({"entries":[5]})", "invalid type: integer `5`, expected struct Entry at line 1 column 13"},
        ErrorCase{"element_misses_member", R"({"entries":[{"id":"a","from":"b"}]})", "missing field `to` at line 1 column 33"},
        ErrorCase{"element_member_twice", R"({"entries":[{"id":"a","id":"a"}]})", "duplicate field `id` at line 1 column 26"},
        ErrorCase{"element_array_short", R"({"entries":[["a","b"]]})",
                  "invalid length 2, expected struct Entry with 3 elements at line 1 column 21"},
        ErrorCase{"element_array_long", R"({"entries":[["a","b","c","d"]]})", "trailing characters at line 1 column 26"},
        ErrorCase{"element_array_trailing_comma", R"({"entries":[["a","b","c",]]})", "trailing comma at line 1 column 26"},
        ErrorCase{"unknown_variant", R"({"mode":"Toggle"})",
                  "unknown variant `Toggle`, expected `hold_to_talk` or `toggle` at line 1 column 16"},
        ErrorCase{"variant_is_integer", R"({"mode":1})", "expected value at line 1 column 9"},
        ErrorCase{"variant_is_null", R"({"mode":null})", "expected value at line 1 column 9"},
        ErrorCase{"variant_is_array", R"({"mode":["toggle"]})", "expected value at line 1 column 9"},
        ErrorCase{"variant_object_not_null", R"({"mode":{"toggle":true}})",
                  "invalid type: boolean `true`, expected unit at line 1 column 22"},
        ErrorCase{"variant_object_two_members", R"({"mode":{"toggle":null,"x":1}})", "expected value at line 1 column 22"},
        ErrorCase{"variant_object_empty", R"({"mode":{}})", "expected value at line 1 column 10"},
        ErrorCase{"variant_object_unknown", R"({"mode":{"Toggle":null}})",
                  "unknown variant `Toggle`, expected `hold_to_talk` or `toggle` at line 1 column 17"},
        ErrorCase{"type_fault_before_syntax_fault", R"({"name":5, oops)",
                  "invalid type: integer `5`, expected a string at line 1 column 9"},
        ErrorCase{"array_form_needs_optional_position", R"(["n","toggle"])",
                  "invalid length 2, expected struct Sample with 8 elements at line 1 column 14"},
        ErrorCase{"array_form_needs_required_position", R"(["n","toggle",null])",
                  "invalid length 3, expected struct Sample with 8 elements at line 1 column 19"},
        ErrorCase{"array_form_too_long", R"(["n","toggle",null,false,0.5,1,null,[],"extra"])",
                  "trailing characters at line 1 column 40"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SampleRecord, MissingKeysKeepTheCallersDefaults) {
  auto sample = parse_sample(R"({"name":"n","mode":"hold_to_talk","paused":true})");
  ASSERT_TRUE(sample.has_value()) << sample.error();
  EXPECT_EQ(sample->name, "n");
  EXPECT_EQ(sample->mode, Mode::HoldToTalk);
  EXPECT_TRUE(sample->paused);
  EXPECT_EQ(sample->device, std::nullopt);
  EXPECT_EQ(sample->hotkey, "Ctrl+Alt+T");
  EXPECT_EQ(sample->threshold, 0.25f);
  EXPECT_EQ(sample->port, 8767);
  EXPECT_EQ(sample->entries, (std::vector<Entry>{{"d1", "kavel ai", "Kavel"}}));
}

TEST(SampleRecord, ReadsEveryFieldAndSkipsUnknownKeys) {
  auto sample = parse_sample(R"( {
    "x": {"deep": [1, -2.5e3, {"y": null}, "\u00e9"], "z": true},
    "name": "caf\u00e9 \ud83d\ude00\n\"q\"",
    "x": "unknown keys may repeat",
    "Name": "other case is another key",
    "mode": {"toggle": null},
    "device": "USB mic",
    "paused": false,
    "threshold": 1,
    "port": 0,
    "hotkey": null,
    "entries": [{"to": "b", "id": "1", "from": "a", "extra": [1]}, ["2", "c", "d"]]
  } )");
  ASSERT_TRUE(sample.has_value()) << sample.error();
  EXPECT_EQ(sample->name, "caf\xC3\xA9 \xF0\x9F\x98\x80\n\"q\"");
  EXPECT_EQ(sample->mode, Mode::Toggle);
  EXPECT_EQ(sample->device, "USB mic");
  EXPECT_EQ(sample->threshold, 1.0f);
  EXPECT_EQ(sample->port, 0);
  EXPECT_EQ(sample->hotkey, std::nullopt);
  EXPECT_EQ(sample->entries, (std::vector<Entry>{{"1", "a", "b"}, {"2", "c", "d"}}));
}

TEST(SampleRecord, AnEmptyListStaysEmpty) {
  auto sample = parse_sample(R"({"name":"n","mode":"toggle","paused":false,"entries":[]})");
  ASSERT_TRUE(sample.has_value()) << sample.error();
  EXPECT_TRUE(sample->entries.empty());
}

TEST(SampleRecord, ArrayFormReadsFieldsByPositionAndDefaultsTheRest) {
  auto shortest = parse_sample(R"(["n", "toggle", null, true])");
  ASSERT_TRUE(shortest.has_value()) << shortest.error();
  EXPECT_EQ(shortest->mode, Mode::Toggle);
  EXPECT_EQ(shortest->device, std::nullopt);
  EXPECT_EQ(shortest->hotkey, "Ctrl+Alt+T");
  EXPECT_EQ(shortest->entries.size(), 1u);

  auto full = parse_sample(R"(["n", "hold_to_talk", "mic", false, 0.5, 9, null, [["1", "a", "b"]]])");
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->device, "mic");
  EXPECT_EQ(full->threshold, 0.5f);
  EXPECT_EQ(full->port, 9);
  EXPECT_EQ(full->hotkey, std::nullopt);
  EXPECT_EQ(full->entries, (std::vector<Entry>{{"1", "a", "b"}}));
}

TEST(JsonReader, FloatsRoundToTheNearestF32) {
  struct Case {
    const char* text;
    float expected;
  };
  const Case cases[] = {
      {"1", 1.0f},
      {"0.1", 0.1f},
      {"99.9", 99.9f},
      {"-7", -7.0f},
      {"1e-400", 0.0f},
      {"16777217", 16777216.0f},                 // integer rounded straight to f32
      {"18446744073709551616", 18446744073709551616.0f},  // beyond u64: read as a double
      {"3.4028234e38", FLT_MAX},
      {"1e39", std::numeric_limits<float>::infinity()},
      {"-1e39", -std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    auto value = read_json_text(c.text, read_f32);
    ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error();
    EXPECT_EQ(*value, c.expected) << c.text;
  }
  auto negative_zero = read_json_text("-0", read_f32);
  ASSERT_TRUE(negative_zero.has_value());
  EXPECT_TRUE(std::signbit(*negative_zero));
}

TEST(JsonReader, IntegerWidthsAcceptTheirRangeOnly) {
  EXPECT_EQ(read_json_text("65535", read_u16), 65535);
  EXPECT_EQ(read_json_text("4294967295", read_u32), 4294967295u);
  EXPECT_EQ(read_json_text("4294967296", read_u32).error(),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  EXPECT_EQ(read_json_text("18446744073709551615", read_u64), 18446744073709551615u);
  EXPECT_EQ(read_json_text("18446744073709551616", read_u64).error(),
            "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20");
  EXPECT_EQ(read_json_text("-9223372036854775808", read_i64), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read_json_text("9223372036854775808", read_i64).error(),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
  EXPECT_EQ(read_json_text("-0", read_u64).error(), "invalid type: floating point `-0.0`, expected u64 at line 1 column 2");
  EXPECT_EQ(read_json_text("2.5", read_f64), 2.5);
}

TEST(JsonReader, StringsInMessagesAreQuotedWithEscapes) {
  auto result = read_json_text(R"("a\"b\\c\n\t\u0000\u0001é\u0301\u200b ")", read_bool);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            R"(invalid type: string "a\"b\\c\n\t\0\u{1}é\u{301}\u{200b} ", expected a boolean at line 1 column 40)");
}

// Arrays and objects nest up to 128 levels, counting the record around a skipped value.
TEST(JsonReader, NestingDeeperThan128LevelsIsRefused) {
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  auto with_skipped = [&](int levels) { return parse_sample(R"({"x":)" + nested(levels) + "}"); };
  EXPECT_EQ(with_skipped(127).error(), "missing field `name` at line 1 column 260");
  EXPECT_EQ(with_skipped(128).error(), "recursion limit exceeded at line 1 column 133");

  std::function<JsonResult<int>(JsonReader&)> depth_of = [&](JsonReader& r) -> JsonResult<int> {
    int deepest = 0;
    auto status = read_array_elements(r, [&](JsonReader& inner) -> JsonStatus {
      auto depth = depth_of(inner);
      if (!depth) return std::unexpected(depth.error());
      deepest = std::max(deepest, *depth);
      return {};
    });
    if (!status) return std::unexpected(status.error());
    return deepest + 1;
  };
  auto at_limit = std::string(127, '[') + "[]" + std::string(127, ']');
  EXPECT_EQ(read_json_text(at_limit, depth_of), 128);
  auto beyond = "[" + at_limit + "]";
  EXPECT_EQ(read_json_text(beyond, depth_of).error(), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonReader, ErrorHereNamesWhereReadingStopped) {
  JsonReader reader{"{\n  \"port\": 99"};
  reader.index = reader.text.size();
  EXPECT_EQ(json_error_here(reader, "invalid value"), "invalid value at line 2 column 12");
  reader.source = JsonSource::Value;
  EXPECT_EQ(json_error_here(reader, "invalid value"), "invalid value");
}

}  // namespace
}  // namespace kavel
