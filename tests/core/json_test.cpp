#include "core/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/json_reader.h"

namespace kavel {
namespace {

using nlohmann::ordered_json;

ordered_json settings_like() {
  ordered_json profile;
  profile["id"] = "preset-slack";
  profile["enabled"] = true;
  ordered_json value;
  value["hotkey"] = "Ctrl+Alt+Space";
  value["mic_device"] = nullptr;
  value["vad_threshold"] = f32_json(0.25f);
  value["whisper_sensitivity"] = f32_json(99.9f);
  value["mcp_port"] = 8767;
  value["custom_dictionary"] = ordered_json::array();
  value["empty_object"] = ordered_json::object();
  value["app_profiles"] = ordered_json::array({profile, profile});
  value["nested"] = ordered_json::array({ordered_json::array({1, 2}), ordered_json::array()});
  return value;
}

TEST(JsonWriter, PrettyLayoutIndentsTwoSpacesAndKeepsEmptyContainersShut) {
  EXPECT_EQ(to_json_pretty(settings_like()),
            "{\n"
            "  \"hotkey\": \"Ctrl+Alt+Space\",\n"
            "  \"mic_device\": null,\n"
            "  \"vad_threshold\": 0.25,\n"
            "  \"whisper_sensitivity\": 99.9,\n"
            "  \"mcp_port\": 8767,\n"
            "  \"custom_dictionary\": [],\n"
            "  \"empty_object\": {},\n"
            "  \"app_profiles\": [\n"
            "    {\n"
            "      \"id\": \"preset-slack\",\n"
            "      \"enabled\": true\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"preset-slack\",\n"
            "      \"enabled\": true\n"
            "    }\n"
            "  ],\n"
            "  \"nested\": [\n"
            "    [\n"
            "      1,\n"
            "      2\n"
            "    ],\n"
            "    []\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, CompactLayoutHasNoWhiteSpace) {
  EXPECT_EQ(to_json_compact(settings_like()),
            R"({"hotkey":"Ctrl+Alt+Space","mic_device":null,"vad_threshold":0.25,"whisper_sensitivity":99.9,)"
            R"("mcp_port":8767,"custom_dictionary":[],"empty_object":{},"app_profiles":[{"id":"preset-slack",)"
            R"("enabled":true},{"id":"preset-slack","enabled":true}],"nested":[[1,2],[]]})");
}

TEST(JsonWriter, LayoutMatchesTheLibrarysOwnWithoutFloats) {
  ordered_json value = settings_like();
  value.erase("vad_threshold");
  value.erase("whisper_sensitivity");
  EXPECT_EQ(to_json_pretty(value), value.dump(2));
  EXPECT_EQ(to_json_compact(value), value.dump());
  nlohmann::json sorted = {{"b", 1}, {"a", {{"d", nullptr}, {"c", "x"}}}};
  EXPECT_EQ(to_json_compact(sorted), R"({"a":{"c":"x","d":null},"b":1})");
}

TEST(JsonWriter, StringsUseStandardEscapesAndKeepUtf8) {
  ordered_json value = "q\"b\\s\b\f\n\r\t\x01\x1f\x7f/\xC3\xA9";
  EXPECT_EQ(to_json_compact(value), "\"q\\\"b\\\\s\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/\xC3\xA9\"");
  ordered_json object = {{"k\"ey", "v"}};
  EXPECT_EQ(to_json_compact(object), R"({"k\"ey":"v"})");
}

// Every byte below 0x20, the two characters JSON escapes, multi-byte UTF-8 and ill-formed UTF-8 (a
// lone continuation byte, a cut sequence, an overlong form, a surrogate) come out as the library
// writes them.
TEST(JsonWriter, AppendedStringsAreWhatTheLibraryWrites) {
  std::string every_control;
  for (char c = 0; c < 0x20; ++c) every_control += c;
  const std::string texts[] = {"",       "plain",          "q\"b\\s/",     every_control,  "Stra\xC3\x9F" "e \xF0\x9F\x8E\x99",
                               "\x80x",  "cut \xE2\x82",   "\xC0\xAF over", "\xED\xA0\x80", std::string("nul\0in", 6)};
  for (const auto& text : texts) {
    std::string out = "[";
    append_json_string(out, text);
    EXPECT_EQ(out, "[" + to_json_compact(nlohmann::json(text))) << ::testing::PrintToString(text);
  }
}

TEST(JsonWriter, F32IsWrittenInItsShortestForm) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {99.9f, "99.9"},       {0.0f, "0.0"},          {-0.0f, "-0.0"},       {1.5f, "1.5"},
      {0.25f, "0.25"},       {0.1f, "0.1"},          {1.0f, "1.0"},         {-3.0f, "-3.0"},
      {16777216.0f, "16777216.0"},  {123456792.0f, "123456790.0"},        {1e20f, "1e20"},
      {1e-7f, "1e-7"},       {1.5e-7f, "1.5e-7"},    {0.0001f, "0.0001"},   {3.4028235e38f, "3.4028235e38"},
      {1.4e-45f, "1e-45"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_json_compact(f32_json(c.value)), c.text) << c.text;
  }
}

TEST(JsonWriter, NonFiniteF32IsReportedAndWrittenAsNull) {
  for (float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(f32_json_number(value), std::nullopt);
    EXPECT_TRUE(f32_json(value).is_null());
  }
  ordered_json raw = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_json_compact(raw), "null");
}

// The digits of a number's text without sign, point, exponent and outer zeros.
std::string significant_digits(std::string_view text) {
  std::string digits;
  for (char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Every written f32 reads back as the same bits, with exactly the shortest digits of the f32.
TEST(JsonWriter, F32TextsRoundTripThroughTheReader) {
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x000F4243u) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      const float value = std::bit_cast<float>(bits | sign);
      const std::string text = to_json_compact(f32_json(value));
      auto back = read_json_text(text, read_f32);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), bits | sign) << text;
      char shortest[32];
      const auto end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
      EXPECT_EQ(significant_digits(text), significant_digits({shortest, static_cast<std::size_t>(end - shortest)}))
          << text;
    }
  }
}

TEST(JsonWriter, ShortestFloatTextLayout) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {8767.0, "8767.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.8446744073709552e19, "1.8446744073709552e19"},
      {123.456, "123.456"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_float_text(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace kavel
