#include "cleanup/internal/voice_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kavel::parse_voice_command;
using kavel::VoiceCommand;
using kavel::VoiceCommandKind;
using enum kavel::VoiceCommandKind;

struct PlainCase {
  const char* input;
  VoiceCommandKind kind;
};

TEST(VoiceCommandParser, RecognisesPhrasesWhateverTheirCaseAndTrailingPunctuation) {
  const PlainCase cases[] = {
      {"Select all.", SelectAll},
      {"SELECT ALL!!", SelectAll},
      {"  select all ?! ", SelectAll},
      {"Please select all", SelectAll},
      {"Delete that.", Undo},
      {"scratch that", Undo},
      {"press enter", PressEnter},
      {"hit esc", PressEscape},
      {"open new tab", NewTab},          // a phrase, not a program launch
      {"start listening", ResumeDictation},
      {"pause kavel", PauseDictation},
      {"resume kavel", ResumeDictation},
      {"go to beginning of line", MoveToLineStart},
      {"lock workstation", LockScreen},
      {"type that again", PasteLast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto command = parse_voice_command(c.input);
    ASSERT_TRUE(command.has_value());
    VoiceCommand expected;
    expected.kind = c.kind;
    EXPECT_EQ(*command, expected);
  }
}

TEST(VoiceCommandParser, OrdinaryDictationIsNoCommand) {
  const char* cases[] = {
      "",
      "   ",
      "?!. ,",
      "select  all",          // two spaces
      "please, select all",   // punctuation inside the text stays
      "copy, that",
      "please copy the file", // a phrase inside a longer sentence
      "please google cats",   // search prefixes are tried before "please " is dropped
      "switch to chrome",     // not a language, not a phrase, no launch prefix
      "open",
      "open sesame",
      "open notes.txt",
      "google",
  };
  for (const char* input : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(parse_voice_command(input), std::nullopt);
  }
}

VoiceCommand with_text(VoiceCommandKind kind, std::string text) {
  VoiceCommand command;
  command.kind = kind;
  command.text = std::move(text);
  return command;
}

VoiceCommand language(std::string code, std::string name) {
  VoiceCommand command;
  command.kind = SwitchLanguage;
  command.code = std::move(code);
  command.name = std::move(name);
  return command;
}

VoiceCommand launch(std::string name, std::string target) {
  VoiceCommand command;
  command.kind = LaunchApp;
  command.name = std::move(name);
  command.target = std::move(target);
  return command;
}

struct PayloadCase {
  const char* input;
  VoiceCommand expected;
};

TEST(VoiceCommandParser, CommandsWithPayloads) {
  const PayloadCase cases[] = {
      {"Search Google for Cheap Flights?", with_text(SearchWeb, "cheap flights")},
      {"google weather today", with_text(SearchWeb, "weather today")},
      {"search web for  rust  ", with_text(SearchWeb, "rust")},
      {"google chrome", with_text(SearchWeb, "chrome")},  // the search prefix comes first
      {"Switch to Español", language("es", "Spanish")},
      {"language auto-detect", language("auto", "Auto-detect")},
      {"please set language to Français.", language("fr", "French")},
      {"change language to ukrainian", language("uk", "Ukrainian")},
      {"open google chrome", launch("Google Chrome", "chrome")},
      {"Open Notepad", launch("Notepad", "notepad")},
      {"start windows settings", launch("Settings", "ms-settings:")},
      {"launch vs code", launch("Visual Studio Code", "code")},
      {"open github", with_text(OpenUrl, "https://github.com")},
      {"open twitter", with_text(OpenUrl, "https://x.com")},
      {"open example.dev.", with_text(OpenUrl, "https://example.dev")},
      {"Open Kavel.App", with_text(OpenUrl, "https://kavel.app")},
      {"open https://Example.org/Path", with_text(OpenUrl, "https://example.org/path")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_voice_command(c.input), std::optional(c.expected));
  }
}

TEST(VoiceCommandParser, DiagnosticTextShowsNameAndEscapedPayload) {
  EXPECT_EQ(kavel::voice_command_debug_text(with_text(SelectAll, "")), "SelectAll");
  EXPECT_EQ(kavel::voice_command_debug_text(with_text(SearchWeb, "say \"hi\"\n")), R"(SearchWeb("say \"hi\"\n"))");
  EXPECT_EQ(kavel::voice_command_debug_text(language("es", "Spanish")),
            R"(SwitchLanguage { code: "es", name: "Spanish" })");
  EXPECT_EQ(kavel::voice_command_debug_text(launch("Notepad", "notepad")),
            R"(LaunchApp { name: "Notepad", target: "notepad" })");
  EXPECT_EQ(kavel::voice_command_name(OpenUrl), "OpenUrl");
  EXPECT_EQ(static_cast<int>(OpenUrl), 29);
}

}  // namespace
