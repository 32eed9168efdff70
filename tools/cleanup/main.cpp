// kavel-cleanup: the cleanup pipeline from the command line.
//
//   kavel-cleanup [--settings FILE] [--set JSON] [--app NAME] [--cases FILE.tsv...]
//
// Without --cases, each line of standard input is one transcript written as a JSON string, and
// each gives one line of output: {"text": ...}, {"command": ...} with the command's payload, or
// {"delete_last": true}. With --cases, each table line holds three tab-separated columns (the
// settings keys of the case as a JSON object, the input as a JSON string, the expected output
// object); lines starting with # are comments. Failing cases are printed, then "N passed,
// N failed"; the exit status is non-zero when any case failed.
#include <fmt/format.h>

#include <expected>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cleanup/cleanup.h"
#include "core/json.h"
#include "settings/internal/settings_json.h"
#include "settings/settings.h"

namespace {

using kavel::AppSettings;
using nlohmann::json;
using nlohmann::ordered_json;

struct Options {
  std::optional<std::string> settings_file;
  std::vector<std::string> set_objects;
  std::optional<std::string> app;
  std::vector<std::string> case_files;
};

constexpr std::string_view kUsage =
    "usage: kavel-cleanup [--settings FILE] [--set JSON] [--app NAME] [--cases FILE.tsv...]\n";

std::expected<Options, std::string> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--cases") {
      while (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) options.case_files.emplace_back(argv[++i]);
      if (options.case_files.empty()) return std::unexpected("--cases needs at least one file");
    } else if ((arg == "--settings" || arg == "--set" || arg == "--app") && has_value) {
      const std::string value = argv[++i];
      if (arg == "--settings") options.settings_file = value;
      if (arg == "--set") options.set_objects.push_back(value);
      if (arg == "--app") options.app = value;
    } else {
      return std::unexpected(fmt::format("unexpected argument: {}", arg));
    }
  }
  return options;
}

std::expected<std::string, std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot read {}", path));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The settings with the given keys replaced; a key that names no setting is an error, so a
// misspelt key in a table cannot pass unnoticed.
std::expected<AppSettings, std::string> merge_settings(const AppSettings& base, const json& keys) {
  if (!keys.is_object()) return std::unexpected("settings keys must be a JSON object");
  ordered_json merged = kavel::settings_json_value(base);
  for (const auto& [key, value] : keys.items()) {
    if (!merged.contains(key)) return std::unexpected(fmt::format("unknown settings key \"{}\"", key));
    merged[key] = value;
  }
  return kavel::parse_settings(kavel::to_json_compact(merged));
}

std::expected<json, std::string> parse_json(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::unexpected(fmt::format("not valid JSON: {}", text));
  return value;
}

std::expected<AppSettings, std::string> base_settings(const Options& options) {
  AppSettings settings = kavel::default_settings();
  if (options.settings_file) {
    auto text = read_file(*options.settings_file);
    if (!text) return std::unexpected(text.error());
    auto parsed = kavel::parse_settings(*text);
    if (!parsed) return std::unexpected(fmt::format("{}: {}", *options.settings_file, parsed.error()));
    settings = std::move(*parsed);
  }
  for (const std::string& object : options.set_objects) {
    auto keys = parse_json(object);
    if (!keys) return std::unexpected(keys.error());
    auto merged = merge_settings(settings, *keys);
    if (!merged) return std::unexpected(fmt::format("--set {}: {}", object, merged.error()));
    settings = std::move(*merged);
  }
  return settings;
}

ordered_json outcome_json(const kavel::CleanupOutcome& outcome) {
  using kavel::VoiceCommandKind;
  ordered_json out = ordered_json::object();
  switch (outcome.kind) {
    case kavel::CleanupOutcomeKind::Text: out["text"] = outcome.text; break;
    case kavel::CleanupOutcomeKind::DeleteThat: out["delete_last"] = true; break;
    case kavel::CleanupOutcomeKind::Command: {
      const kavel::VoiceCommand& command = outcome.command;
      out["command"] = kavel::voice_command_name(command.kind);
      switch (command.kind) {
        case VoiceCommandKind::SwitchLanguage:
          out["code"] = command.code;
          out["name"] = command.name;
          break;
        case VoiceCommandKind::LaunchApp:
          out["name"] = command.name;
          out["target"] = command.target;
          break;
        case VoiceCommandKind::SearchWeb: out["query"] = command.text; break;
        case VoiceCommandKind::OpenUrl: out["url"] = command.text; break;
        default: break;
      }
      break;
    }
  }
  return out;
}

// Runs one transcript, given as a JSON string, and gives its output object.
std::expected<ordered_json, std::string> run_one(std::string_view input_json, const AppSettings& settings,
                                                 const std::optional<std::string>& app) {
  auto input = parse_json(input_json);
  if (!input) return std::unexpected(input.error());
  if (!input->is_string()) return std::unexpected(fmt::format("the input must be a JSON string: {}", input_json));
  const bool dev_mode = kavel::detect_dev_mode(settings, [&] { return app; });
  return outcome_json(kavel::cleanup_transcript(input->get<std::string>(), settings, dev_mode));
}

int run_stream(const AppSettings& settings, const std::optional<std::string>& app) {
  int status = 0;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto out = run_one(line, settings, app);
    if (!out) {
      std::cerr << fmt::format("line {}: {}\n", number, out.error());
      std::cout << kavel::to_json_compact(ordered_json{{"error", out.error()}}) << '\n';
      status = 1;
      continue;
    }
    std::cout << kavel::to_json_compact(*out) << '\n';
  }
  return status;
}

struct Tally {
  int passed = 0;
  int failed = 0;
};

// One table line: an error text when the case could not be run or did not give what it expects.
std::optional<std::string> check_case(std::string_view line, const AppSettings& base,
                                      const std::optional<std::string>& app) {
  std::vector<std::string_view> columns;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    columns.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (columns.size() != 3) return fmt::format("expected 3 tab-separated columns, found {}", columns.size());
  auto keys = parse_json(columns[0]);
  if (!keys) return keys.error();
  auto settings = merge_settings(base, *keys);
  if (!settings) return settings.error();
  auto expected = parse_json(columns[2]);
  if (!expected) return expected.error();
  auto out = run_one(columns[1], *settings, app);
  if (!out) return out.error();
  if (json(*out) == *expected) return std::nullopt;
  return fmt::format("input {}\n  expected {}\n  got      {}", columns[1], kavel::to_json_compact(*expected),
                     kavel::to_json_compact(*out));
}

void run_case_file(const std::string& path, const AppSettings& base, const std::optional<std::string>& app,
                   Tally& tally) {
  auto text = read_file(path);
  if (!text) {
    std::cout << text.error() << '\n';
    ++tally.failed;
    return;
  }
  std::istringstream lines(*text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.starts_with('#')) continue;
    if (auto failure = check_case(line, base, app)) {
      std::cout << fmt::format("FAIL {}:{}: {}\n", path, number, *failure);
      ++tally.failed;
    } else {
      ++tally.passed;
    }
  }
}

int run_cases(const Options& options, const AppSettings& base) {
  Tally tally;
  for (const std::string& path : options.case_files) run_case_file(path, base, options.app, tally);
  std::cout << fmt::format("{} passed, {} failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) {
    std::cerr << options.error() << '\n' << kUsage;
    return 2;
  }
  const auto settings = base_settings(*options);
  if (!settings) {
    std::cerr << settings.error() << '\n';
    return 2;
  }
  return options->case_files.empty() ? run_stream(*settings, options->app) : run_cases(*options, *settings);
}
