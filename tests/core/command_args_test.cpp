#include "core/command.h"

#include <gtest/gtest.h>

#include "core/fault.h"
#include "core/json_test_records.h"

namespace kavel {
namespace {

using nlohmann::json;
using test::Entry;
using test::kModeNames;

constexpr ArgSpec kEveryKind[] = {
    {"text", ArgKind::String},         {"device", ArgKind::OptString},  {"on", ArgKind::Bool},
    {"auto", ArgKind::OptBool},        {"level", ArgKind::OptF32},      {"seconds", ArgKind::U64},
    {"mode", ArgKind::Variant, kModeNames}, {"samples", ArgKind::F32Array}, {"paths", ArgKind::StringArray},
    {"entry", ArgKind::Record, {}, check_record<test::read_entry>},
};

// Every kind reaches the command as its typed value, a record in either of its forms.
TEST(CommandArgs, TheCommandGetsEveryDeclaredValueTyped) {
  for (const json& entry : {json{{"id", "a"}, {"from", "b"}, {"to", "c"}}, json::array({"a", "b", "c"})}) {
    const IpcPayload payload = json{{"text", "hi"},         {"device", nullptr}, {"on", true},
                                    {"auto", false},        {"level", 1.5},      {"seconds", 30},
                                    {"mode", "toggle"},     {"samples", {0.5}},  {"paths", {"a.wav"}},
                                    {"entry", entry}};
    auto args = read_command_args(kEveryKind, IpcArgs{"cmd", payload});
    ASSERT_TRUE(args) << args.error();
    EXPECT_EQ(args->string("text"), "hi");
    EXPECT_EQ(args->optional_string("device"), std::nullopt);
    EXPECT_TRUE(args->flag("on"));
    EXPECT_EQ(args->optional_flag("auto"), false);
    EXPECT_EQ(args->optional_f32("level"), 1.5f);
    EXPECT_EQ(args->u64("seconds"), 30u);
    EXPECT_EQ(args->variant("mode"), 1u);
    EXPECT_EQ(args->f32_array("samples"), std::vector<float>{0.5f});
    EXPECT_EQ(args->string_array("paths"), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(args->record<Entry>("entry"), (Entry{"a", "b", "c"}));
  }
}

// The first bad argument in declaration order is the reply, and the body never runs.
TEST(CommandArgs, TheFirstBadArgumentAnswersInsteadOfTheBody) {
  constexpr ArgSpec kTwo[] = {{"first", ArgKind::Bool}, {"second", ArgKind::String}};
  const IpcPayload payload = json{{"second", 2}};
  auto reply = run_with_args(kTwo, IpcArgs{"two_args", payload}, [](const CommandArgs&) -> CommandResult { return "ran"; });
  ASSERT_FALSE(reply) << reply->dump();
  EXPECT_EQ(reply.error(), "invalid args `first` for command `two_args`: command two_args missing required key first");
}

// A key the command did not declare, or a declared one read as another kind, is the command's
// own fault, not an argument error.
TEST(CommandArgs, ReadingAnUndeclaredKeyOrKindIsAFault) {
  constexpr ArgSpec kOne[] = {{"id", ArgKind::String}};
  const IpcPayload payload = json{{"id", "x"}, {"other", true}};
  auto args = read_command_args(kOne, IpcArgs{"one_arg", payload});
  ASSERT_TRUE(args);
  EXPECT_THROW((void)args->flag("other"), Fault);
  EXPECT_THROW((void)args->flag("id"), Fault);
  EXPECT_THROW((void)args->record<Entry>("id"), Fault);
}

}  // namespace
}  // namespace kavel
