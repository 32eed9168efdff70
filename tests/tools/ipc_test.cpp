// kavel-ipc end to end: the core on the platform doubles, driven through its JSON-lines protocol.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
// Ordered, as the lines are written: replied records keep their key order.
using json = nlohmann::ordered_json;

class KavelIpc : public testing::Test {
 protected:
  KavelIpc() {
    // The MCP server stays off: no test takes the application's port.
    fs::create_directories(dir_ / "appdata" / "com.kavel.app");
    std::ofstream(dir_ / "appdata" / "com.kavel.app" / "settings.json")
        << R"({"hotkey": "Ctrl+Alt+Space", "mode": "hold_to_talk", "model_name": "ggml-base.en-q5_1.bin", )"
           R"("is_paused": false, "mcp_server_enabled": false})";
  }

  // Runs kavel-ipc on `requests` (one JSON text per line) and returns its output lines parsed,
  // without the "hotkey-conflict" events that the start-up's shortcut registration sends.
  std::vector<json> run(const std::vector<std::string>& requests, const std::string& extra_args = "") {
    {
      std::ofstream in(dir_ / "requests.jsonl");
      for (const auto& r : requests) in << r << "\n";
    }
    const std::string command = std::string("cd '") + dir_.string() + "' && '" + KAVEL_IPC_BINARY + "' --appdata '" +
                                (dir_ / "appdata").string() + "' " + extra_args +
                                " < requests.jsonl > replies.jsonl 2> log.txt";
    exit_status_ = std::system(command.c_str());
    std::vector<json> lines;
    std::ifstream out(dir_ / "replies.jsonl");
    for (std::string line; std::getline(out, line);) {
      json parsed = json::parse(line);
      if (parsed.value("event", "") != "hotkey-conflict") lines.push_back(std::move(parsed));
    }
    return lines;
  }

  std::string log() const {
    std::ifstream in(dir_ / "log.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  kavel::test::TempDir temp_{"kavel-ipc"};
  const fs::path dir_ = temp_.path();
  int exit_status_ = -1;
};

TEST_F(KavelIpc, AnswersEachRequestInOrderWithTheDispatchersTexts) {
  const auto replies = run({
      R"({"cmd": "show_settings"})",
      R"({"cmd": "no_such_command", "args": {}})",
      R"({"cmd": "Show_settings"})",
      R"({"cmd": "show_settings "})",
      R"({"cmd": "update_sound_cues", "args": {}})",
      R"({"cmd": "update_sound_cues", "args": {"enabled": "yes"}})",
      R"({"cmd": "update_dictation_mode", "args": {"mode": "Toggle"}})",
      R"({"cmd": "delete_model", "bytes": [1, 2]})",
      R"({"cmd": "hide_overlay", "args": {"ignored": [1]}})",
  });
  EXPECT_EQ(exit_status_, 0) << log();
  const std::vector<json> expected{
      {{"ok", nullptr}},
      {{"err", "Command no_such_command not found"}},
      {{"err", "Command Show_settings not found"}},
      {{"err", "Command show_settings  not found"}},
      {{"err",
        "invalid args `enabled` for command `update_sound_cues`: command update_sound_cues missing required key "
        "enabled"}},
      {{"err",
        "invalid args `enabled` for command `update_sound_cues`: invalid type: string \"yes\", expected a boolean"}},
      {{"err",
        "invalid args `mode` for command `update_dictation_mode`: unknown variant `Toggle`, expected "
        "`hold_to_talk` or `toggle`"}},
      {{"err",
        "invalid args `modelId` for command `delete_model`: command delete_model expected a value for key modelId "
        "but the IPC call used a bytes payload"}},
      {{"ok", nullptr}},
  };
  EXPECT_EQ(replies, expected);
}

TEST_F(KavelIpc, StartsLikeTheApplicationWithItsLogOnStandardError) {
  const auto replies = run({R"({"cmd": "hide_settings"})"}, "--autostart");
  EXPECT_EQ(replies, (std::vector<json>{{{"ok", nullptr}}}));
  const std::string text = log();
  EXPECT_THAT(text, testing::HasSubstr("Starting Kavel Desktop Application (On-Device Windows Dictation)"));
  EXPECT_THAT(text, testing::HasSubstr("Configuring application windows, preferences, and hotkeys"));
  EXPECT_TRUE(fs::is_directory(dir_ / "appdata" / "Kavel" / "logs"));
  EXPECT_TRUE(fs::is_directory(dir_ / "appdata" / "com.kavel.app" / "logs"));
}

TEST_F(KavelIpc, ABadRequestLineIsAnsweredAndTheNextOneStillRuns) {
  const auto replies = run({"not json", R"({"args": {}})", R"({"cmd": "show_overlay"})"});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_THAT(replies[0]["err"].get<std::string>(), testing::StartsWith("kavel-ipc: bad request: "));
  EXPECT_THAT(replies[1]["err"].get<std::string>(), testing::StartsWith("kavel-ipc: bad request: "));
  EXPECT_EQ(replies[2], (json{{"ok", nullptr}}));
}

// The core's set-up finishes in steps once its loop runs; a command read at once must still see
// all of it (the job queue, the shortcuts), every time.
TEST_F(KavelIpc, TheFirstCommandAfterStartGetsTheAnswerItGetsLater) {
  const std::string transcribe = R"({"cmd": "trigger_transcribe_audio", "args": {"samples": [0.0]}})";
  for (int run_number = 0; run_number < 50; ++run_number) {
    std::vector<json> replies;
    for (auto& line : run({transcribe, transcribe})) {
      if (!line.contains("event")) replies.push_back(std::move(line));
    }
    ASSERT_EQ(replies.size(), 2u) << log();
    ASSERT_EQ(replies[0], replies[1]) << "run " << run_number;
  }
}

std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A script of setter calls (one of them refused) leaves settings.json equal to the expected file:
// the start-up record with exactly the script's changes, in the record's key order and layout.
TEST_F(KavelIpc, SetterScriptLeavesTheExpectedSettingsFile) {
  const fs::path data = fs::path(KAVEL_TEST_DATA_DIR) / "ipc";
  const auto before = run({R"({"cmd": "get_settings"})"});
  ASSERT_EQ(before.size(), 1u);
  ASSERT_TRUE(before[0].contains("ok")) << before[0];

  const auto replies = run(lines_of(data / "setter_script.jsonl"));
  ASSERT_EQ(replies.size(), 9u);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    if (i == 3) continue;  // "enabled": "no" is refused and changes nothing
    EXPECT_TRUE(replies[i].contains("ok")) << i << ": " << replies[i];
  }
  EXPECT_EQ(replies[3], (json{{"err",
                               "invalid args `enabled` for command `update_sound_cues`: invalid type: string "
                               "\"no\", expected a boolean"}}));
  EXPECT_EQ(replies[4], (json{{"ok", true}}));

  const std::string saved = text_of(dir_ / "appdata" / "com.kavel.app" / "settings.json");
  EXPECT_EQ(saved, text_of(data / "settings_after_setter_script.json"));

  json expected = before[0]["ok"];
  expected["mode"] = "toggle";
  expected["mic_device"] = "USB Mic";
  expected["sound_cues"] = false;
  expected["is_paused"] = true;
  expected["remove_filler_words"] = false;
  expected["collapse_repeated_words"] = false;
  expected["model_name"] = "cloud:groq:whisper-large-v3-turbo";
  expected["inference_engine"] = "cloud";
  expected["overlay_position"] = "top_right";
  expected["whisper_mode"] = false;
  expected["whisper_sensitivity"] = 2.5;
  EXPECT_EQ(saved, kavel::to_json_pretty(expected));
}

}  // namespace
