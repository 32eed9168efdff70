#include "dictation/internal/command_execution.h"

#include <fmt/format.h>

#include <expected>

#include "core/log.h"
#include "inject/inject.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "dictation/internal/delivery.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::transcribe";
constexpr std::string_view kWebSearchEndpoint = "https://www.google.com/search";

using ActionResult = std::expected<void, std::string>;

ActionResult change_settings(const std::function<void(AppSettings&)>& change) {
  change_settings_and_notify(find_settings_state(), change);
  return {};
}

std::string shortened_address(std::string_view address) {
  while (address.starts_with("https://")) address.remove_prefix(8);
  while (address.starts_with("http://")) address.remove_prefix(7);
  return std::string(address);
}

// Only programs of the launch table may be started, whatever text reached this point.
ActionResult launch(const VoiceCommand& command) {
  if (!is_launch_target(command.target)) {
    return std::unexpected(fmt::format("{} is not a program that can be launched by voice", command.target));
  }
  return platform::start_program(command.target, {});
}

ActionResult undo() {
  if (auto undone = undo_last_injection(); !undone) return std::unexpected(fmt_inject_error(undone.error()));
  return {};
}

struct Outcome {
  CommandReport report;
  ActionResult result;
};

Outcome paste_last() {
  std::optional<std::string> last;
  if (auto guard = last_dictation_slot().lock()) last = **guard;
  if (!last) return {{"No Previous Dictation", "cant_type"}, {}};
  if (last->empty()) return {{"Pasted Last", "pasted"}, {}};
  return {{"Pasted Last", "pasted"}, type_unicode_text(*last)};
}

Outcome perform(const VoiceCommand& command) {
  using enum VoiceCommandKind;
  switch (command.kind) {
    case SelectAll: return {{"Selected All", "selected_all"}, send_ctrl_a()};
    case Copy: return {{"Copied", "copied"}, send_ctrl_c()};
    case Cut: return {{"Cut", "cut"}, send_ctrl_x()};
    case Paste: return {{"Pasted", "pasted"}, send_ctrl_v()};
    case PasteLast: return paste_last();
    case Undo: return {{"Deleted that", "deleted"}, undo()};
    case Redo: return {{"Redone", "redone"}, send_ctrl_y()};
    case PressEnter: return {{"Enter", "enter"}, send_enter()};
    case PressTab: return {{"Tab", "tab"}, send_tab()};
    case PressEscape: return {{"Escape", "escape"}, send_escape()};
    case PressBackspace: return {{"Backspace", "backspace"}, send_backspaces(1)};
    case SaveFile: return {{"Saved File", "saved"}, send_ctrl_s()};
    case FindInPage: return {{"Find in Page", "find"}, send_ctrl_f()};
    case NewTab: return {{"New Tab", "new_tab"}, send_ctrl_t()};
    case CloseTab: return {{"Closed Tab", "close_tab"}, send_ctrl_w()};
    case LockScreen: return {{"Locked Computer", "locked"}, platform::lock_session()};
    case DeleteLastWord: return {{"Deleted Word", "deleted_word"}, send_ctrl_backspace()};
    case DeleteLine: return {{"Deleted Line", "deleted_line"}, send_delete_line()};
    case SelectLine: return {{"Selected Line", "selected_line"}, send_select_line()};
    case SelectWord: return {{"Selected Word", "selected_word"}, send_select_word_left()};
    case MoveToLineStart: return {{"Start of Line", "line_start"}, send_home()};
    case MoveToLineEnd: return {{"End of Line", "line_end"}, send_end()};
    case MoveToDocStart: return {{"Top of Doc", "doc_start"}, send_ctrl_home()};
    case MoveToDocEnd: return {{"End of Doc", "doc_end"}, send_ctrl_end()};
    case PauseDictation:
      return {{"Dictation Paused", "dictation_paused"}, change_settings([](AppSettings& s) { s.is_paused = true; })};
    case ResumeDictation:
      return {{"Dictation Resumed", "dictation_resumed"}, change_settings([](AppSettings& s) { s.is_paused = false; })};
    case SwitchLanguage:
      return {{fmt::format("Language: {}", command.name), "language_switched"},
              change_settings([&](AppSettings& s) { s.language = command.code; })};
    case SearchWeb:
      return {{"Searching Google...", "searching"}, platform::open_in_browser(web_search_address(command.text))};
    case LaunchApp: return {{fmt::format("Launched {}", command.name), "launched_app"}, launch(command)};
    case OpenUrl:
      return {{fmt::format("Opened {}", shortened_address(command.text)), "opened_url"},
              platform::open_in_browser(command.text)};
  }
  return {{std::string(voice_command_name(command.kind)), "idle"}, std::unexpected("Unknown command")};
}

// A failed action is reported as failed: a user who hears nothing happen must not be told it did.
void report(const JobFigures& job, const CommandReport& report, const ActionResult& result, std::string done_text) {
  DictationStatePayload state;
  if (result) {
    log_info(kTarget, "Voice system command executed", {{"action", report.state}});
    state.state = report.state;
    state.message = report.label;
  } else {
    log_warn(kTarget, "Voice system command failed", {{"action", report.state}, {"error", result.error()}});
    done_text = fmt::format("[Command failed: {}]", report.label);
    state.state = "cant_type";
    state.message = fmt::format("Command failed: {}", report.label);
  }
  emit_job_done(job, std::move(done_text));
  (void)emit_dictation_state(state);
  start_overlay_closer(kOverlayCloseAfterCommand);
}

}  // namespace

std::string web_search_address(std::string_view query) {
  std::string encoded;
  for (char c : query) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += fmt::format("%{:02X}", byte);
    }
  }
  return fmt::format("{}?q={}", kWebSearchEndpoint, encoded);
}

void execute_voice_command(const JobFigures& job, const VoiceCommand& command) {
  const Outcome outcome = perform(command);
  report(job, outcome.report, outcome.result, fmt::format("[{}]", outcome.report.label));
}

void execute_delete_that(const JobFigures& job) {
  log_info(kTarget, "Spoken command 'delete that' executed; removing last inserted text");
  if (const ActionResult result = undo(); !result) return report(job, {"Deleted that", "deleted"}, result, "");
  emit_job_done(job, "[Deleted that]");
  (void)emit_dictation_state({.state = "deleted"});
  start_overlay_closer(kOverlayCloseAfterCommand);
}

}  // namespace kavel
