#include "core/ipc_args.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json_test_records.h"

namespace kavel {
namespace {

using nlohmann::json;
using test::Entry;
using test::kModeNames;

// Reads one argument of a given kind and renders the outcome as text, so that one table can
// cover every kind: the value as written compactly, "absent", or the error text.
using KindReader = std::string (*)(const IpcArgs&, std::string_view key);

template <class T>
std::string render(const JsonResult<T>& result, auto&& show) {
  return result ? show(*result) : "error: " + result.error();
}

std::string show_optional(const auto& value, auto&& show) { return value ? show(*value) : std::string("absent"); }

std::string string_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_string(a, k), [](const std::string& s) { return s; });
}
std::string optional_string_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_optional_string(a, k), [](const auto& v) { return show_optional(v, [](const std::string& s) { return s; }); });
}
std::string bool_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_bool(a, k), [](bool b) { return std::string(b ? "true" : "false"); });
}
std::string optional_bool_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_optional_bool(a, k), [](const auto& v) {
    return show_optional(v, [](bool b) { return std::string(b ? "true" : "false"); });
  });
}
std::string optional_f32_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_optional_f32(a, k), [](const auto& v) { return show_optional(v, [](float f) { return std::to_string(f); }); });
}
std::string u64_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_u64(a, k), [](std::uint64_t n) { return std::to_string(n); });
}
std::string mode_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_variant(a, k, kModeNames), [](std::size_t i) { return std::string(kModeNames[i]); });
}
std::string f32_array_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_f32_array(a, k), [](const std::vector<float>& v) {
    std::string out;
    for (float f : v) out += std::to_string(f) + ";";
    return out;
  });
}
std::string string_array_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_string_array(a, k), [](const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += s + ";";
    return out;
  });
}
std::string entry_kind(const IpcArgs& a, std::string_view k) {
  return render(ipc_required(a, k, test::read_entry), [](const Entry& e) { return e.id + "|" + e.from + "|" + e.to; });
}

struct ArgCase {
  const char* name;
  KindReader kind;
  const char* args;  // the call's JSON argument value
  const char* outcome;
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

class IpcArgKinds : public ::testing::TestWithParam<ArgCase> {};

TEST_P(IpcArgKinds, ReadTheValueOrReportTheArgumentError) {
  const auto& c = GetParam();
  const IpcPayload payload = json::parse(c.args);
  EXPECT_EQ(c.kind(IpcArgs{"cmd_name", payload}, "argKey"), c.outcome) << c.args;
}

#define E "error: invalid args `argKey` for command `cmd_name`: "
#define MISSING E "command cmd_name missing required key argKey"

INSTANTIATE_TEST_SUITE_P(
    Kinds, IpcArgKinds,
    ::testing::Values(
        ArgCase{"string", string_kind, R"({"argKey":"a\"b","other":1})", "a\"b"},
        ArgCase{"string_missing", string_kind, R"({"ArgKey":"x"})", MISSING},
        ArgCase{"string_null", string_kind, R"({"argKey":null})", E "invalid type: null, expected a string"},
        ArgCase{"string_integer", string_kind, R"({"argKey":1})", E "invalid type: integer `1`, expected a string"},
        ArgCase{"string_map", string_kind, R"({"argKey":{}})", E "invalid type: map, expected a string"},
        ArgCase{"args_not_object", string_kind, R"(["argKey"])", MISSING},
        ArgCase{"optional_string", optional_string_kind, R"({"argKey":"mic"})", "mic"},
        ArgCase{"optional_string_null", optional_string_kind, R"({"argKey":null})", "absent"},
        ArgCase{"optional_string_missing", optional_string_kind, R"({})", "absent"},
        ArgCase{"optional_string_args_null", optional_string_kind, R"(null)", "absent"},
        ArgCase{"optional_string_bool", optional_string_kind, R"({"argKey":true})",
                E "invalid type: boolean `true`, expected a string"},
        ArgCase{"bool", bool_kind, R"({"argKey":false})", "false"},
        ArgCase{"bool_missing", bool_kind, R"({})", MISSING},
        ArgCase{"bool_null", bool_kind, R"({"argKey":null})", E "invalid type: null, expected a boolean"},
        ArgCase{"bool_string", bool_kind, R"({"argKey":"yes"})", E "invalid type: string \"yes\", expected a boolean"},
        ArgCase{"bool_integer", bool_kind, R"({"argKey":1})", E "invalid type: integer `1`, expected a boolean"},
        ArgCase{"optional_bool", optional_bool_kind, R"({"argKey":true})", "true"},
        ArgCase{"optional_bool_null", optional_bool_kind, R"({"argKey":null})", "absent"},
        ArgCase{"optional_bool_sequence", optional_bool_kind, R"({"argKey":[true]})",
                E "invalid type: sequence, expected a boolean"},
        ArgCase{"optional_f32_fraction", optional_f32_kind, R"({"argKey":1.5})", "1.500000"},
        ArgCase{"optional_f32_integer", optional_f32_kind, R"({"argKey":-2})", "-2.000000"},
        ArgCase{"optional_f32_missing", optional_f32_kind, R"({})", "absent"},
        ArgCase{"optional_f32_string", optional_f32_kind, R"({"argKey":"2"})", E "invalid type: string \"2\", expected f32"},
        ArgCase{"u64", u64_kind, R"({"argKey":18446744073709551615})", "18446744073709551615"},
        ArgCase{"u64_negative", u64_kind, R"({"argKey":-5})", E "invalid value: integer `-5`, expected u64"},
        ArgCase{"u64_fraction", u64_kind, R"({"argKey":2.5})", E "invalid type: floating point `2.5`, expected u64"},
        ArgCase{"u64_missing", u64_kind, R"({})", MISSING},
        ArgCase{"mode", mode_kind, R"({"argKey":"toggle"})", "toggle"},
        ArgCase{"mode_object_form", mode_kind, R"({"argKey":{"hold_to_talk":null}})", "hold_to_talk"},
        ArgCase{"mode_unknown", mode_kind, R"({"argKey":"Toggle"})",
                E "unknown variant `Toggle`, expected `hold_to_talk` or `toggle`"},
        ArgCase{"mode_integer", mode_kind, R"({"argKey":1})", E "invalid type: integer `1`, expected string or map"},
        ArgCase{"mode_null", mode_kind, R"({"argKey":null})", E "invalid type: null, expected string or map"},
        ArgCase{"mode_empty_map", mode_kind, R"({"argKey":{}})", E "invalid value: map, expected map with a single key"},
        ArgCase{"mode_two_members", mode_kind, R"({"argKey":{"toggle":null,"x":null}})",
                E "invalid value: map, expected map with a single key"},
        ArgCase{"mode_member_not_null", mode_kind, R"({"argKey":{"toggle":1}})",
                E "invalid type: integer `1`, expected unit"},
        ArgCase{"mode_missing", mode_kind, R"({})", MISSING},
        ArgCase{"f32_array", f32_array_kind, R"({"argKey":[0.5,1,-2e-1]})", "0.500000;1.000000;-0.200000;"},
        ArgCase{"f32_array_empty", f32_array_kind, R"({"argKey":[]})", ""},
        ArgCase{"f32_array_bad_element", f32_array_kind, R"({"argKey":[0.5,"x"]})",
                E "invalid type: string \"x\", expected f32"},
        ArgCase{"f32_array_null", f32_array_kind, R"({"argKey":null})", E "invalid type: null, expected a sequence"},
        ArgCase{"string_array", string_array_kind, R"({"argKey":["a.wav","b.mp3"]})", "a.wav;b.mp3;"},
        ArgCase{"string_array_bad_element", string_array_kind, R"({"argKey":["a",2]})",
                E "invalid type: integer `2`, expected a string"},
        ArgCase{"string_array_map", string_array_kind, R"({"argKey":{"a":1}})", E "invalid type: map, expected a sequence"},
        ArgCase{"record", entry_kind, R"({"argKey":{"to":"c","id":"a","from":"b","extra":[1]}})", "a|b|c"},
        ArgCase{"record_array_form", entry_kind, R"({"argKey":["a","b","c"]})", "a|b|c"},
        ArgCase{"record_missing_member", entry_kind, R"({"argKey":{"id":"a"}})", E "missing field `from`"},
        ArgCase{"record_member_null", entry_kind, R"({"argKey":{"id":"a","from":null,"to":"c"}})",
                E "invalid type: null, expected a string"},
        ArgCase{"record_array_short", entry_kind, R"({"argKey":["a","b"]})",
                E "invalid length 2, expected struct Entry with 3 elements"},
        ArgCase{"record_array_long", entry_kind, R"({"argKey":["a","b","c","d","e"]})",
                E "invalid length 5, expected fewer elements in array"},
        ArgCase{"record_integer", entry_kind, R"({"argKey":7})", E "invalid type: integer `7`, expected struct Entry"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

#undef MISSING
#undef E

TEST(IpcArgs, ABytesPayloadFailsEveryKindOptionalOnesIncluded) {
  const IpcPayload payload = IpcBytes{{1, 2, 3}};
  const IpcArgs args{"update_mic_device", payload};
  const std::string expected =
      "invalid args `deviceName` for command `update_mic_device`: command update_mic_device expected a value for key "
      "deviceName but the IPC call used a bytes payload";
  EXPECT_EQ(ipc_optional_string(args, "deviceName").error(), expected);
  EXPECT_EQ(ipc_string(args, "deviceName").error(), expected);
}

TEST(IpcArgs, TheCommandsOwnExamplesReadExactly) {
  const IpcPayload no_enabled = json::object();
  EXPECT_EQ(ipc_bool(IpcArgs{"update_sound_cues", no_enabled}, "enabled").error(),
            "invalid args `enabled` for command `update_sound_cues`: command update_sound_cues missing required key "
            "enabled");
  const IpcPayload paste = json{{"method", "paste"}};
  const std::array<std::string_view, 2> methods{"clipboard", "type_keys"};
  EXPECT_EQ(ipc_variant(IpcArgs{"update_injection_method", paste}, "method", methods).error(),
            "invalid args `method` for command `update_injection_method`: unknown variant `paste`, expected "
            "`clipboard` or `type_keys`");
}

TEST(IpcArgs, StringsKeepEveryCharacter) {
  const std::string text = "line\nquote\" tab\t \xC3\xA9 \xF0\x9F\x98\x80 \x01";
  const IpcPayload payload = json{{"text", text}};
  EXPECT_EQ(ipc_string(IpcArgs{"cmd", payload}, "text"), text);
}

}  // namespace
}  // namespace kavel
