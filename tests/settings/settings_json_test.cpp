#include "settings/internal/settings_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "settings/settings.h"
#include "support/files.h"

namespace kavel {
namespace {

using test::read_test_data;

// The four required keys and nothing else.
constexpr const char* kMinimal = R"({"hotkey":"F9","mode":"toggle","model_name":"m.bin","is_paused":true})";

// A profile "a" without any option.
AppProfile bare_profile(bool enabled) {
  AppProfile profile;
  profile.id = "a";
  profile.name = "A";
  profile.exe_pattern = "a.exe";
  profile.enabled = enabled;
  return profile;
}

std::string with_member(const std::string& member) {
  return std::string(R"({"hotkey":"F9","mode":"toggle","model_name":"m.bin","is_paused":true,)") + member + "}";
}

TEST(SettingsText, DefaultsMatchTheGoldenFiles) {
  EXPECT_EQ(settings_to_pretty_json(default_settings()), read_test_data("settings/defaults.json"));
  EXPECT_EQ(settings_to_json(default_settings()), read_test_data("settings/defaults.compact.json"));
}

TEST(SettingsText, FilesReadBackToTheSameText) {
  for (const char* name : {"settings/defaults.json", "settings/custom.json"}) {
    const std::string text = read_test_data(name);
    auto parsed = parse_settings(text);
    ASSERT_TRUE(parsed.has_value()) << name << ": " << parsed.error();
    EXPECT_EQ(settings_to_pretty_json(*parsed), text) << name;
    auto again = parse_settings(settings_to_json(*parsed));
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *parsed) << name;
  }
}

TEST(SettingsText, CustomFileHoldsWhatWasWritten) {
  auto parsed = parse_settings(read_test_data("settings/custom.json"));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->mode, DictationMode::Toggle);
  EXPECT_EQ(parsed->mic_device, "Micro \"USB\" \\ 2\tin");
  EXPECT_EQ(parsed->injection_method, InjectionMethod::TypeKeys);
  EXPECT_TRUE(parsed->custom_dictionary.empty());
  EXPECT_EQ(parsed->snippets.at(0).replacement, "  Ciao \xF0\x9F\x91\x8B\n\x01");
  ASSERT_EQ(parsed->app_profiles.size(), 2u);
  EXPECT_EQ(parsed->app_profiles[0].dev_mode, std::nullopt);
  EXPECT_EQ(parsed->app_profiles[1].injection_method, "paste");
  EXPECT_EQ(parsed->app_profiles[1].dev_mode, false);
  EXPECT_EQ(parsed->cleanup_profiles.at(0).hotkey, "Ctrl+Alt+1");
  EXPECT_EQ(parsed->vad_threshold, 0.1f);
  EXPECT_EQ(parsed->mcp_port, 65535);
  EXPECT_EQ(parsed->transform_hotkey, std::nullopt);
  EXPECT_EQ(parsed->active_profile_id, "c1");
}

TEST(SettingsText, WritersLeaveAbsentNestedOptionsOut) {
  const std::string text = settings_to_json(default_settings());
  // The developer presets carry dev_mode, the writing presets do not; no built-in profile has a
  // hotkey, while the record's own optional texts are written as null.
  EXPECT_NE(text.find(R"("smart_cleanup_tone":"natural","dev_mode":true})"), std::string::npos);
  EXPECT_NE(text.find(R"("smart_cleanup_tone":"casual"})"), std::string::npos);
  EXPECT_EQ(text.find(R"("hotkey":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("mic_device":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("active_profile_id":null)"), std::string::npos);
}

TEST(SettingsText, FloatsAreWrittenShortestAndNonFiniteAsTheDefault) {
  AppSettings settings;
  settings.vad_threshold = 0.1f;
  settings.whisper_sensitivity = 0.0f;
  std::string text = settings_to_json(settings);
  EXPECT_NE(text.find(R"("vad_threshold":0.1,)"), std::string::npos);
  EXPECT_NE(text.find(R"("whisper_sensitivity":0.0,)"), std::string::npos);

  // A hand-edited number beyond the f32 range reads as an infinity; writing it as null would
  // make the next start refuse the whole file.
  auto huge = parse_settings(with_member(R"("vad_threshold":1e39)"));
  ASSERT_TRUE(huge.has_value()) << huge.error();
  EXPECT_TRUE(std::isinf(huge->vad_threshold));
  huge->whisper_sensitivity = std::numeric_limits<float>::quiet_NaN();
  text = settings_to_pretty_json(*huge);
  EXPECT_NE(text.find(R"("vad_threshold": 0.25,)"), std::string::npos);
  EXPECT_NE(text.find(R"("whisper_sensitivity": 1.5,)"), std::string::npos);
  auto reread = parse_settings(text);
  ASSERT_TRUE(reread.has_value()) << reread.error();
  EXPECT_EQ(reread->vad_threshold, kDefaultVadThreshold);
}

TEST(SettingsReader, MissingKeysTakeTheirDefaults) {
  auto parsed = parse_settings(kMinimal);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  AppSettings expected;
  expected.hotkey = "F9";
  expected.mode = DictationMode::Toggle;
  expected.model_name = "m.bin";
  expected.is_paused = true;
  EXPECT_EQ(*parsed, expected);
  EXPECT_EQ(parsed->transform_hotkey, "Ctrl+Alt+T");
  EXPECT_EQ(parsed->cleanup_profiles.size(), 4u);
}

TEST(SettingsReader, AcceptedForms) {
  struct Case {
    const char* name;
    std::string text;
    void (*check)(const AppSettings&);
  };
  const Case cases[] = {
      {"variant_object_form", R"({"hotkey":"F9","mode":{"toggle":null},"model_name":"m","is_paused":false})",
       [](const AppSettings& s) { EXPECT_EQ(s.mode, DictationMode::Toggle); }},
      {"injection_object_form", with_member(R"("injection_method":{"type_keys":null})"),
       [](const AppSettings& s) { EXPECT_EQ(s.injection_method, InjectionMethod::TypeKeys); }},
      {"integer_float", with_member(R"("vad_threshold":1)"),
       [](const AppSettings& s) { EXPECT_EQ(s.vad_threshold, 1.0f); }},
      {"null_transform_hotkey", with_member(R"("transform_hotkey":null)"),
       [](const AppSettings& s) { EXPECT_EQ(s.transform_hotkey, std::nullopt); }},
      {"null_mic_device", with_member(R"("mic_device":null)"),
       [](const AppSettings& s) { EXPECT_EQ(s.mic_device, std::nullopt); }},
      {"empty_list", with_member(R"("custom_dictionary":[])"),
       [](const AppSettings& s) { EXPECT_TRUE(s.custom_dictionary.empty()); }},
      {"unknown_keys_skipped_and_repeated",
       R"({"Hotkey":1,"x":[{"y":null}],"hotkey":"F9","x":2,"mode":"toggle","model_name":"m","is_paused":false})",
       [](const AppSettings& s) { EXPECT_EQ(s.hotkey, "F9"); }},
      {"blank_after_record", std::string(kMinimal) + " \r\n\t",
       [](const AppSettings& s) { EXPECT_EQ(s.model_name, "m.bin"); }},
      {"dictionary_entry_as_array", with_member(R"("custom_dictionary":[["d1","teh","the"]])"),
       [](const AppSettings& s) { EXPECT_EQ(s.custom_dictionary, (std::vector<DictionaryEntry>{{"d1", "teh", "the"}})); }},
      {"profile_options_null_or_missing",
       with_member(R"("app_profiles":[{"id":"a","name":"A","exe_pattern":"a.exe","enabled":true,"dev_mode":null}])"),
       [](const AppSettings& s) { EXPECT_EQ(s.app_profiles.at(0), bare_profile(true)); }},
      {"profile_as_short_array", with_member(R"("app_profiles":[["a","A","a.exe",false]])"),
       [](const AppSettings& s) { EXPECT_EQ(s.app_profiles.at(0), bare_profile(false)); }},
      {"cleanup_profile_without_hotkey",
       with_member(R"("cleanup_profiles":[{"id":"c","name":"C","icon":"I","prompt_instructions":"p","is_builtin":false,"enabled":true}])"),
       [](const AppSettings& s) { EXPECT_EQ(s.cleanup_profiles.at(0).hotkey, std::nullopt); }},
      {"array_form_of_seven", R"(["F9","toggle",null,"m.bin","onnx","de",true])",
       [](const AppSettings& s) {
         EXPECT_EQ(s.inference_engine, "onnx");
         EXPECT_EQ(s.language, "de");
         EXPECT_TRUE(s.is_paused);
         EXPECT_EQ(s.transform_hotkey, "Ctrl+Alt+T");
         EXPECT_EQ(s.snippets.size(), 5u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_settings(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    c.check(*parsed);
  }
}

TEST(SettingsReader, TransformHotkeyNullSurvivesASave) {
  auto parsed = parse_settings(with_member(R"("transform_hotkey":null)"));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  const std::string text = settings_to_pretty_json(*parsed);
  EXPECT_NE(text.find(R"("transform_hotkey": null,)"), std::string::npos);
  EXPECT_EQ(parse_settings(text)->transform_hotkey, std::nullopt);
}

struct ErrorCase {
  const char* name;
  std::string text;
  std::string error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class SettingsReaderErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SettingsReaderErrors, RefuseTheWholeText) {
  auto parsed = parse_settings(GetParam().text);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error(), GetParam().error);
}

// The first `elements` values of the default record in field order (the array form).
std::string array_of(std::size_t elements) {
  const auto defaults = settings_json_value(default_settings());
  auto array = nlohmann::ordered_json::array();
  for (const auto& [key, value] : defaults.items()) {
    if (array.size() < elements) array.push_back(value);
  }
  while (array.size() < elements) array.push_back(true);
  return array.dump();
}

std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReaderErrors,
    ::testing::Values(
        ErrorCase{"empty", "", "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"byte_order_mark", std::string("\xEF\xBB\xBF") + kMinimal, "expected value at line 1 column 1"},
        ErrorCase{"not_a_record", "5", "invalid type: integer `5`, expected struct AppSettings at line 1 column 1"},
        ErrorCase{"empty_object", "{}", "missing field `hotkey` at line 1 column 2"},
        ErrorCase{"missing_model_name", R"({"hotkey":"F9","mode":"toggle"})", "missing field `model_name` at line 1 column 31"},
        ErrorCase{"missing_is_paused", R"({"hotkey":"F9","mode":"toggle","model_name":"m"})",
                  "missing field `is_paused` at line 1 column 48"},
        ErrorCase{"key_in_other_case", R"({"HOTKEY":"F9","mode":"toggle","model_name":"m","is_paused":false})",
                  "missing field `hotkey` at line 1 column 66"},
        ErrorCase{"duplicate_key", R"({"hotkey":"F9","hotkey":"F9"})", "duplicate field `hotkey` at line 1 column 23"},
        ErrorCase{"mode_other_case", R"({"hotkey":"F9","mode":"Toggle"})",
                  "unknown variant `Toggle`, expected `hold_to_talk` or `toggle` at line 1 column 30"},
        ErrorCase{"mode_number", R"({"hotkey":"F9","mode":1})", "expected value at line 1 column 23"},
        ErrorCase{"injection_unknown", with_member(R"("injection_method":"paste")"),
                  "unknown variant `paste`, expected `clipboard` or `type_keys` at line 1 column 95"},
        ErrorCase{"hotkey_null", R"({"hotkey":null})", "invalid type: null, expected a string at line 1 column 14"},
        ErrorCase{"flag_as_number", with_member(R"("sound_cues":1)"),
                  "invalid type: integer `1`, expected a boolean at line 1 column 83"},
        ErrorCase{"port_too_large", with_member(R"("mcp_port":70000)"),
                  "invalid value: integer `70000`, expected u16 at line 1 column 85"},
        ErrorCase{"port_with_fraction", with_member(R"("mcp_port":8767.0)"),
                  "invalid type: floating point `8767.0`, expected u16 at line 1 column 86"},
        ErrorCase{"float_null", with_member(R"("vad_threshold":null)"),
                  "invalid type: null, expected f32 at line 1 column 89"},
        ErrorCase{"list_null", with_member(R"("custom_dictionary":null)"),
                  "invalid type: null, expected a sequence at line 1 column 93"},
        ErrorCase{"entry_array_short", with_member(R"("custom_dictionary":[["a","b"]])"),
                  "invalid length 2, expected struct DictionaryEntry with 3 elements at line 1 column 99"},
        ErrorCase{"snippet_missing_member", with_member(R"("snippets":[{"id":"s","trigger":"t"}])"),
                  "missing field `replacement` at line 1 column 105"},
        ErrorCase{"profile_missing_pattern", with_member(R"("app_profiles":[{"id":"a","name":"A","enabled":true}])"),
                  "missing field `exe_pattern` at line 1 column 121"},
        ErrorCase{"profile_option_wrong_type",
                  with_member(R"("app_profiles":[{"id":"a","name":"A","exe_pattern":"a","enabled":true,"dev_mode":"yes"}])"),
                  "invalid type: string \"yes\", expected a boolean at line 1 column 155"},
        ErrorCase{"cleanup_missing_builtin",
                  with_member(R"("cleanup_profiles":[{"id":"c","name":"C","icon":"I","prompt_instructions":"p","enabled":true}])"),
                  "missing field `is_builtin` at line 1 column 162"},
        ErrorCase{"cleanup_array_without_flags", with_member(R"("cleanup_profiles":[["c","C","I","p"]])"),
                  "invalid length 5, expected struct CleanupProfile with 7 elements at line 1 column 106"},
        ErrorCase{"array_form_of_two", array_of(2),
                  "invalid length 2, expected struct AppSettings with 68 elements at line 1 column 33"},
        ErrorCase{"array_form_of_six", array_of(6),
                  "invalid length 6, expected struct AppSettings with 68 elements at line 1 column 83"},
        ErrorCase{"array_form_of_69", array_of(69), "trailing characters at line 1 column 3455"},
        ErrorCase{"text_after_record", std::string(kMinimal) + " x", "trailing characters at line 1 column 71"},
        ErrorCase{"too_deep", with_member(R"("x":)" + nested(128)), "recursion limit exceeded at line 1 column 201"},
        ErrorCase{"fault_on_a_later_line", "{\n  \"hotkey\": \"F9\",\n  \"mode\": \"toggle\",\n  \"is_paused\": 0\n}",
                  "invalid type: integer `0`, expected a boolean at line 4 column 16"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SettingsDefaults, ListsAreFreshAndIndependent) {
  auto first = default_snippets();
  auto second = default_snippets();
  ASSERT_EQ(first, second);
  first[0].replacement = "changed";
  EXPECT_NE(first, second);
  EXPECT_EQ(default_snippets(), second);

  AppSettings settings = default_settings();
  AppSettings copy = clone_settings(settings);
  copy.app_profiles[0].exe_pattern = "other.exe";
  EXPECT_EQ(settings.app_profiles[0].exe_pattern, "code.exe");
}

TEST(SettingsDefaults, DebugTextsQuoteWithEscapes) {
  EXPECT_EQ(debug_text(default_dictionary()[0]), R"(DictionaryEntry { id: "default-dict-1", from: "kavel ai", to: "Kavel" })");
  EXPECT_EQ(debug_text(SnippetEntry{"s", "a \"b\"", "x\\y\n\x01"}),
            R"(SnippetEntry { id: "s", trigger: "a \"b\"", replacement: "x\\y\n\u{1}" })");
  EXPECT_EQ(debug_optional(std::nullopt), "None");
  EXPECT_EQ(debug_optional("USB"), R"(Some("USB"))");
}

}  // namespace
}  // namespace kavel
