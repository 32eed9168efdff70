// The transcription worker end to end on the real layer: `trigger_transcribe_audio` with a cloud
// model, a fake cloud endpoint scripting each transcript, and what reaches the desktop: text in
// kavel-test-client, keys it receives, a stub browser registered for https in the session's XDG
// folders, a stub program on PATH, and the login manager's stand-in seeing the session locked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cloud_transcribe/cloud_transcribe.h"
#include "core/channel.h"
#include "core/log.h"
#include "core/threads.h"
#include "desktop/test_client_driver.h"
#include "inject/inject.h"
#include "settings/settings.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/fake_transcription_server.h"
#include "dictation/dictation.h"
#include "dictation/internal/job.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;
using test_support::eventually;

const std::string kCloudModel = "cloud:groq:whisper-large-v3-turbo";

void write_script(const fs::path& path, const std::string& body) {
  write_file_text(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

// The sessions the logind stand-in was asked to lock.
std::string locked_sessions() {
  return run_command({"/usr/bin/gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
                      "/org/freedesktop/login1", "--method", "com.kavel.test.LogindControl.LockedSessions"})
      .output;
}

class DesktopDictation : public ::testing::Test {
 protected:
  static fs::path applications_dir() { return fs::path(std::getenv("XDG_DATA_HOME")) / "applications"; }
  static fs::path mimeapps_list() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return (config != nullptr ? fs::path(config) : fs::path(std::getenv("HOME")) / ".config") / "mimeapps.list";
  }

  // Once per process: the stubs, the settings, the worker thread (it runs until the process ends).
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr || std::getenv("XDG_DATA_HOME") == nullptr) return;
    stubs_ = new fs::path(fs::temp_directory_path() / ("kavel-dictation-stubs-" + std::to_string(::getpid())));
    fs::create_directories(*stubs_ / "bin");
    write_script(*stubs_ / "bin" / "notepad", "echo \"$@\" > '" + (*stubs_ / "notepad.ran").string() + "'");
    write_script(*stubs_ / "browser", "echo \"$@\" > '" + (*stubs_ / "browser.opened").string() + "'");
    ::setenv("PATH", ((*stubs_ / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);

    fs::create_directories(applications_dir());
    std::ofstream(applications_dir() / "kavel-stub-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stub Browser\nExec=" << (*stubs_ / "browser").string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    fs::create_directories(mimeapps_list().parent_path());
    std::ofstream(mimeapps_list()) << "[Default Applications]\nx-scheme-handler/https=kavel-stub-browser.desktop\n"
                                      "x-scheme-handler/http=kavel-stub-browser.desktop\n";

    AppSettings settings = default_settings();
    settings.injection_method = InjectionMethod::TypeKeys;
    settings.smart_continuation_casing = false;
    register_settings_state(settings);

    (void)start_transcription_worker();
  }

  // The session is shared with the other desktop tests: the browser registration goes again.
  static void TearDownTestSuite() {
    if (stubs_ == nullptr) return;
    fs::remove(applications_dir() / "kavel-stub-browser.desktop");
    fs::remove(mimeapps_list());
    fs::remove_all(*stubs_);
  }

  void SetUp() override {
    if (stubs_ == nullptr) GTEST_SKIP() << "no desktop session";
    ASSERT_TRUE(store_cloud_api_key("groq", "gsk-test"));
    client_ = std::make_unique<TestClient>();
    ASSERT_TRUE(client_->started());
  }

  // Sends one recording through `trigger_transcribe_audio`; the endpoint answers `transcript`.
  void dictate(const std::string& transcript) {
    server_.answer(200, transcript);
    const auto& commands = dictation_commands();
    const auto trigger = std::ranges::find(commands, std::string_view("trigger_transcribe_audio"), &CommandSpec::name);
    ASSERT_NE(trigger, commands.end());
    const IpcPayload payload = nlohmann::json{{"samples", std::vector<float>(32000, 0.1f)}, {"modelName", kCloudModel}};
    auto reply = trigger->run(IpcArgs{"trigger_transcribe_audio", payload});
    ASSERT_TRUE(reply) << reply.error();
  }

  // Waits until the worker logged the outcome of a spoken command; returns "executed:ACTION" or
  // "failed:ACTION".
  static std::string command_outcome(const LogCapture& logs) {
    std::string outcome;
    eventually([&] {
      for (const auto& record : logs.records()) {
        if (record.message == "Voice system command executed") outcome = "executed:" + *record.field("action");
        if (record.message == "Voice system command failed") outcome = "failed:" + *record.field("action");
      }
      return !outcome.empty();
    });
    return outcome;
  }

  static inline fs::path* stubs_ = nullptr;
  FakeTranscriptionServer server_;
  std::unique_ptr<TestClient> client_;
};

TEST_F(DesktopDictation, TextAndEditingCommandsReachTheFocusedWindow) {
  dictate("ship it on friday");
  ASSERT_EQ(client_->wait_text("Ship it on Friday ").text, "Ship it on Friday ");

  {
    LogCapture logs;
    dictate("Press enter.");
    EXPECT_EQ(command_outcome(logs), "executed:enter");
    EXPECT_EQ(client_->wait_text("Ship it on Friday \n").text, "Ship it on Friday \n");
  }
  // "delete that" removes the last dictation's characters from the end: start from one.
  ASSERT_TRUE(client_->set_text("before: "));
  dictate("we ship \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
  ASSERT_EQ(client_->wait_text("before: We ship \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ").text,
            "before: We ship \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ");
  dictate("Delete that.");
  EXPECT_EQ(client_->wait_text("before: ").text, "before: ");
  {
    LogCapture logs;
    dictate("Paste last.");
    EXPECT_EQ(command_outcome(logs), "executed:pasted");
    // The dictation as delivered: the trailing space belonged to its insertion.
    EXPECT_EQ(client_->wait_text("before: We ship \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD").text,
              "before: We ship \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
  }
}

TEST_F(DesktopDictation, SystemCommandsReachBrowserProgramAndLoginManagerAndFailuresAreReported) {
  struct Case {
    const char* transcript;
    const char* session_id;  // XDG_SESSION_ID while the command runs; null: unset
    std::string outcome;
    std::function<bool()> seen;
  };
  const fs::path opened = *stubs_ / "browser.opened";
  const fs::path ran = *stubs_ / "notepad.ran";
  const std::string locks_before = locked_sessions();
  const std::vector<Case> cases = {
      {"Open example.com.", nullptr, "executed:opened_url",
       [&] { return read_file_text(opened) == "https://example.com\n"; }},
      {"Open notepad.", nullptr, "executed:launched_app", [&] { return fs::exists(ran); }},
      {"Lock screen.", nullptr, "executed:locked", [&] { return locked_sessions() != locks_before; }},
      {"Lock computer.", "1", "executed:locked",
       [&] { return locked_sessions().find("'1', '1'") != std::string::npos; }},
      {"Lock computer.", "7", "failed:locked", [] { return true; }},
      {"Open slack.", nullptr, "failed:launched_app", [] { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transcript);
    if (c.session_id != nullptr) {
      ::setenv("XDG_SESSION_ID", c.session_id, 1);
    } else {
      ::unsetenv("XDG_SESSION_ID");
    }
    LogCapture logs;
    dictate(c.transcript);
    EXPECT_EQ(command_outcome(logs), c.outcome);
    EXPECT_TRUE(eventually(c.seen));
  }
  ::unsetenv("XDG_SESSION_ID");
  EXPECT_EQ(client_->text(), "") << "no command typed anything";
}

}  // namespace
}  // namespace kavel::test
