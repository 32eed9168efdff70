// The cloud-key commands as the dispatcher calls them: JSON arguments in, JSON replies out.
#include <gtest/gtest.h>

#include "cloud_transcribe/internal/commands.h"
#include "platform/fake/control.h"
#include "support/fake_transcription_server.h"
#include "cloud_transcribe/cloud_transcribe.h"
#include "support/command_rows.h"

namespace {

const auto cmd_delete_cloud_api_key = kavel::test::command_row(kavel::cloud_commands(), "delete_cloud_api_key").run;
const auto cmd_has_cloud_api_key = kavel::test::command_row(kavel::cloud_commands(), "has_cloud_api_key").run;
const auto cmd_store_cloud_api_key = kavel::test::command_row(kavel::cloud_commands(), "store_cloud_api_key").run;
const auto cmd_validate_cloud_api_key = kavel::test::command_row(kavel::cloud_commands(), "validate_cloud_api_key").run;

}  // namespace

namespace {

using namespace kavel;

CommandResult call(CommandResult (*command)(const IpcArgs&), std::string_view name, nlohmann::json args) {
  const IpcPayload payload{std::move(args)};
  return command(IpcArgs{name, payload});
}

TEST(CloudCommands, StoreHasListDeleteAndValidate) {
  platform::fake::reset_all();
  test::FakeTranscriptionServer server;
  EXPECT_EQ(call(cmd_store_cloud_api_key, "store_cloud_api_key", {{"provider", "groq"}, {"apiKey", "gsk-1"}}),
            CommandReply(nullptr));
  EXPECT_EQ(call(cmd_has_cloud_api_key, "has_cloud_api_key", {{"provider", "Groq"}}), CommandReply(true));

  const auto engines = call(cmd_list_cloud_engines, "list_cloud_engines", nullptr);
  ASSERT_TRUE(engines && engines->is_array());
  ASSERT_EQ(engines->size(), 2u);
  EXPECT_EQ((*engines)[0]["provider"], "groq");
  EXPECT_EQ((*engines)[0]["has_api_key"], true);
  EXPECT_EQ((*engines)[1]["model_id"], "cloud:openai:whisper-1");
  EXPECT_EQ((*engines)[1]["has_api_key"], false);

  EXPECT_EQ(call(cmd_delete_cloud_api_key, "delete_cloud_api_key", {{"provider", "groq"}}), CommandReply(nullptr));
  EXPECT_EQ(call(cmd_has_cloud_api_key, "has_cloud_api_key", {{"provider", "groq"}}), CommandReply(false));

  server.answer(400, "too short");
  EXPECT_EQ(call(cmd_validate_cloud_api_key, "validate_cloud_api_key", {{"provider", "openai"}, {"apiKey", "sk"}}),
            CommandReply(true));
  server.answer(401, "");
  EXPECT_EQ(call(cmd_validate_cloud_api_key, "validate_cloud_api_key", {{"provider", "openai"}, {"apiKey", "sk"}}),
            std::unexpected(std::string("Invalid API key (401 Unauthorized)")));
}

TEST(CloudCommands, ArgumentErrorsComeFromTheReader) {
  const auto missing = call(cmd_store_cloud_api_key, "store_cloud_api_key", {{"provider", "groq"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "invalid args `apiKey` for command `store_cloud_api_key`: command store_cloud_api_key "
                             "missing required key apiKey");
  const auto wrong = call(cmd_has_cloud_api_key, "has_cloud_api_key", {{"provider", 7}});
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().starts_with("invalid args `provider` for command `has_cloud_api_key`: ")) << wrong.error();
}

}  // namespace
