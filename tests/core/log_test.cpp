#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "support/env_guard.h"

namespace {

using kavel::LogLevel;

struct FilterCase {
  const char* variable;  // nullptr: unset
  LogLevel level;
  const char* target;
  bool enabled;
};

class LogFilterTable : public testing::TestWithParam<FilterCase> {};

TEST_P(LogFilterTable, DecidesLikeTheMostSpecificDirective) {
  const FilterCase& c = GetParam();
  const kavel::LogFilter filter = kavel::log_filter_from_variable(c.variable);
  EXPECT_EQ(kavel::log_filter_enabled(filter, c.level, c.target), c.enabled)
      << "variable=" << (c.variable ? c.variable : "<unset>") << " target=" << c.target;
}

INSTANTIATE_TEST_SUITE_P(
    Directives, LogFilterTable,
    testing::Values(
        // Unset: "info,kavel=debug".
        FilterCase{nullptr, LogLevel::Info, "hyper::client", true},
        FilterCase{nullptr, LogLevel::Debug, "hyper::client", false},
        FilterCase{nullptr, LogLevel::Debug, "kavel_lib::audio", true},
        FilterCase{nullptr, LogLevel::Trace, "kavel_lib::audio", false},
        // A bare level applies to every target.
        FilterCase{"warn", LogLevel::Warn, "kavel_lib", true},
        FilterCase{"warn", LogLevel::Error, "other", true},
        FilterCase{"warn", LogLevel::Info, "kavel_lib", false},
        FilterCase{"WARN", LogLevel::Info, "other", false},
        // Longest matching target prefix wins over shorter ones and over the bare level.
        FilterCase{"warn,kavel_lib::audio=trace", LogLevel::Trace, "kavel_lib::audio::vad", true},
        FilterCase{"warn,kavel_lib::audio=trace", LogLevel::Info, "kavel_lib::history", false},
        FilterCase{"kavel=trace,kavel_lib=warn", LogLevel::Info, "kavel_lib::history", false},
        FilterCase{"kavel_lib=warn,kavel=trace", LogLevel::Info, "kavel_lib::history", false},
        FilterCase{"kavel=trace,kavel_lib=warn", LogLevel::Trace, "kavel_mcp", true},
        FilterCase{"kavel_lib=off,error", LogLevel::Error, "kavel_lib::crash", false},
        FilterCase{"kavel_lib=off,error", LogLevel::Error, "other", true},
        // Without a bare level, targets no directive names are dropped.
        FilterCase{"kavel=debug", LogLevel::Error, "other", false},
        // Among directives for the same target the last one counts.
        FilterCase{"info,warn", LogLevel::Info, "other", false},
        // Blanks around directives and empty pieces are tolerated.
        FilterCase{" warn , kavel_lib = debug ,", LogLevel::Debug, "kavel_lib", true},
        // Set but empty: no directives, so nothing passes (not the default).
        FilterCase{"", LogLevel::Error, "kavel_lib", false},
        FilterCase{"", LogLevel::Info, "other", false},
        // One invalid directive, or text that is not UTF-8: the default applies to everything.
        FilterCase{"warn,kavel=loud", LogLevel::Info, "other", true},
        FilterCase{"warn,kavel=loud", LogLevel::Debug, "kavel_lib", true},
        FilterCase{"warn,kavel=loud", LogLevel::Debug, "other", false},
        FilterCase{"verbose", LogLevel::Info, "other", true},
        FilterCase{"=warn", LogLevel::Info, "other", true},
        FilterCase{"kavel lib=warn", LogLevel::Info, "other", true},
        FilterCase{"warn,\xff=error", LogLevel::Info, "other", true}));

TEST(LogFilterParse, ReportsTheOffendingDirective) {
  const auto parsed = kavel::parse_log_filter("info,kavel=loud");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_NE(parsed.error().find("loud"), std::string::npos);
}

TEST(ConsoleLine, LayoutWithoutColourIsTimeLevelTargetMessageFields) {
  const kavel::LogRecord record{LogLevel::Warn, "kavel_lib::audio", "Device lost", {{"device", "USB mic"}, {"code", "7"}}};
  const auto at = std::chrono::system_clock::from_time_t(1'700'000'000) + std::chrono::microseconds(123);
  EXPECT_EQ(kavel::format_console_line(record, at, false),
            "2023-11-14T22:13:20.000123Z  WARN kavel_lib::audio: Device lost device=USB mic code=7");
}

TEST(ConsoleLine, ColourCodesOnlyWhenAskedFor) {
  const kavel::LogRecord record{LogLevel::Error, "kavel_lib", "boom", {{"k", "v"}}};
  const auto at = std::chrono::system_clock::from_time_t(0);
  const std::string coloured = kavel::format_console_line(record, at, true);
  EXPECT_NE(coloured.find("\x1b[31mERROR\x1b[0m"), std::string::npos) << coloured;
  EXPECT_EQ(std::regex_replace(coloured, std::regex("\x1b\\[[0-9;]*m"), ""), kavel::format_console_line(record, at, false));
  EXPECT_EQ(kavel::format_console_line(record, at, false).find('\x1b'), std::string::npos);
}

TEST(ConsoleConfig, NoColorTurnsColourOffOnlyWhenNonEmpty) {
  const struct {
    const char* no_color;
    bool color;
  } cases[] = {{nullptr, true}, {"", true}, {"1", false}, {"yes", false}};
  for (const auto& c : cases) {
    ScopedEnv env("NO_COLOR", c.no_color);
    EXPECT_EQ(kavel::console_log_config_from_env().color, c.color) << (c.no_color ? c.no_color : "<unset>");
  }
}

TEST(ConsoleConfig, FilterComesFromKavelLog) {
  ScopedEnv env("KAVEL_LOG", "kavel_lib=trace");
  const auto filter = kavel::console_log_config_from_env().filter;
  EXPECT_TRUE(kavel::log_filter_enabled(filter, LogLevel::Trace, "kavel_lib::cleanup"));
  EXPECT_FALSE(kavel::log_filter_enabled(filter, LogLevel::Error, "other"));
}

// Points the console at a temporary file for one test and restores the previous subscriber.
class ConsoleToFile : public testing::Test {
 protected:
  void install(const char* filter, bool color = false) {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    previous_ = kavel::replace_console_logging(kavel::ConsoleLogConfig{*kavel::parse_log_filter(filter), color, file_});
  }
  void TearDown() override {
    kavel::replace_console_logging(previous_);
    if (file_) std::fclose(file_);
  }
  std::vector<std::string> lines() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  std::FILE* file_ = nullptr;
  std::optional<kavel::ConsoleLogConfig> previous_;
};

TEST_F(ConsoleToFile, WritesOnlyWhatTheFilterPasses) {
  install("warn");
  kavel::log_info("kavel_lib", "hidden");
  kavel::log_warn("kavel_lib", "shown", {{"n", "1"}});
  const auto out = lines();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].ends_with(" WARN kavel_lib: shown n=1")) << out[0];
}

TEST_F(ConsoleToFile, LinesFromManyThreadsStayWhole) {
  install("info");
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  const std::string payload(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) kavel::log_info("kavel_lib", payload, {{"thread", std::to_string(t)}});
    });
  }
  for (auto& t : threads) t.join();
  const auto out = lines();
  ASSERT_EQ(out.size(), static_cast<std::size_t>(kThreads * kLines));
  const std::regex whole("\\S+Z  INFO kavel_lib: x{200} thread=[0-3]");
  for (const auto& line : out) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(ConsoleInit, InstallsFromTheEnvironmentOnceAndLaterCallsChangeNothing) {
  ScopedEnv env("KAVEL_LOG", "off");
  const auto before = kavel::replace_console_logging(std::nullopt);
  const bool first = kavel::init_console_logging();  // true only for the first call in a process
  EXPECT_FALSE(kavel::init_console_logging());
  const auto installed = kavel::replace_console_logging(before);
  ASSERT_EQ(installed.has_value(), first);
  if (first) {
    EXPECT_FALSE(kavel::log_filter_enabled(installed->filter, LogLevel::Error, "kavel_lib"));
  }
}

TEST(LogCapture, RecordsEveryEventWhateverTheConsoleFilter) {
  const auto before = kavel::replace_console_logging(std::nullopt);
  kavel::LogCapture capture;
  kavel::log_trace("kavel_lib::auth", "Refreshing", {{"user", "u1"}});
  std::thread([] { kavel::log_error("kavel_lib::mcp", "from another thread"); }).join();
  kavel::replace_console_logging(before);

  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, LogLevel::Trace);
  EXPECT_EQ(records[0].target, "kavel_lib::auth");
  EXPECT_EQ(records[0].message, "Refreshing");
  EXPECT_EQ(records[0].field("user"), "u1");
  EXPECT_EQ(records[0].field("token"), std::nullopt);
  EXPECT_EQ(records[1].message, "from another thread");
  EXPECT_TRUE(capture.contains_text("u1"));
  EXPECT_FALSE(capture.contains_text("secret-token"));
}

TEST(LogCapture, StopsRecordingWhenDropped) {
  kavel::LogCapture outer;
  {
    kavel::LogCapture inner;
    kavel::log_debug("kavel_lib", "both");
    EXPECT_EQ(inner.records().size(), 1u);
  }
  kavel::log_debug("kavel_lib", "outer only");
  EXPECT_EQ(outer.records().size(), 2u);
}

// Engine output arrives in pieces; each complete line must become exactly one event.
class EngineText : public testing::Test {
 protected:
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : capture_.records()) out.push_back(r.message);
    return out;
  }
  kavel::LogCapture capture_;
};

TEST_F(EngineText, JoinsPiecesUntilTheLineEndsAndDropsLineEnds) {
  kavel::log_engine_text(LogLevel::Info, "whisper", "whisper_init: loading");
  kavel::log_engine_text(LogLevel::Info, "whisper", " model");
  EXPECT_TRUE(messages().empty());
  kavel::log_engine_text(LogLevel::Info, "whisper", "...\r\n");
  kavel::log_engine_text(LogLevel::Warn, "whisper", "first\nsecond\n\n");
  EXPECT_EQ(messages(), (std::vector<std::string>{"whisper_init: loading model...", "first", "second"}));
}

TEST_F(EngineText, KeepsTargetsApartAndUsesTheLevelOfTheFirstPiece) {
  kavel::log_engine_text(LogLevel::Warn, "ggml", "half");
  kavel::log_engine_text(LogLevel::Debug, "llama", "llama line\n");
  kavel::log_engine_text(LogLevel::Debug, "ggml", " done\n");
  const auto records = capture_.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, "llama");
  EXPECT_EQ(records[1].target, "ggml");
  EXPECT_EQ(records[1].message, "half done");
  EXPECT_EQ(records[1].level, LogLevel::Warn);
}

}  // namespace
