// The selection-transform shortcut's start: copy the selection with a synthesised Ctrl+C, keep it
// with the clipboard contents it displaced, and start a session whose speech is the instruction.
#include <fmt/format.h>

#include <chrono>

#include "audio/audio.h"
#include "dictation/internal/session_flags.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/unicode.h"
#include "dictation/internal/session.h"
#include "inject/inject.h"
#include "platform/clipboard.h"
#include "platform/shell.h"
#include "dictation/internal/selection_transform.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::hotkey";
// How long the focused application gets to put the selection on the clipboard.
constexpr auto kCopySettle = std::chrono::milliseconds(75);
constexpr std::size_t kPreviewChars = 32;

void show_no_selection() {
  log_info(kTarget, "Transform shortcut pressed but no text was selected");
  show_overlay(OverlayShowFailure::Ignore);
  emit_bare_dictation_state("no_selection");
  start_overlay_closer(kOverlayCloseAfterCommand);
}

std::string preview_of(std::string_view selection) {
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < kPreviewChars; ++chars) {
    if (pos >= selection.size()) return std::string(selection);
    next_code_point(selection, pos);
  }
  if (pos >= selection.size()) return std::string(selection);
  return fmt::format("{}...", selection.substr(0, pos));
}

struct CapturedSelection {
  std::string text;
  platform::ClipboardContents saved;
  std::uint32_t copy_sequence = 0;
};

// Copies the selection; none when nothing was selected (the clipboard is as it was).
std::optional<CapturedSelection> capture_selection() {
  if (!check_injection_target()) return std::nullopt;
  release_held_modifiers();
  CapturedSelection captured;
  // Every format, so an image or rich text the user had copied comes back too. Contents that
  // cannot be saved would be lost to the copy, so the selection is then not copied at all.
  auto saved = save_clipboard();
  if (!saved) {
    log_warn("kavel_lib::inject", "Clipboard could not be saved; the selection is not copied", {{"error", saved.error()}});
    return std::nullopt;
  }
  captured.saved = std::move(*saved);
  const std::uint32_t before = platform::clipboard_sequence();
  if (!send_ctrl_c()) return std::nullopt;
  sleep_for(kCopySettle);
  captured.copy_sequence = platform::clipboard_sequence();
  if (captured.copy_sequence == before) return std::nullopt;
  auto text = read_clipboard_text();
  if (!text || trim(*text).empty()) {
    restore_clipboard(captured.saved, captured.copy_sequence);
    return std::nullopt;
  }
  captured.text = std::move(*text);
  log_info("kavel_lib::inject", "Captured active text selection for voice transform",
           {{"chars", std::to_string(count_code_points(captured.text))}});
  return captured;
}

}  // namespace

void start_selection_transform_session(const AppSettings& settings) {
  auto captured = capture_selection();
  if (!captured) return show_no_selection();
  const std::string preview = preview_of(captured->text);
  // The session is won before the selection is stored: a press that lost to a running session
  // must not leave a transform behind for that session's job.
  const auto serial = claim_session();
  if (!serial) {
    restore_clipboard(captured->saved, captured->copy_sequence);
    return;
  }
  (void)store_pending_selection_transform(
      {std::move(captured->text), std::move(captured->saved), captured->copy_sequence, *serial});
  log_info(kTarget, "Starting Voice Selection Transform session", {{"preview", preview}});
  DictationStatePayload listening;
  listening.state = "listening";
  listening.transform_preview = preview;
  open_session(settings, {std::move(listening), "Transform audio capture error: {}", OverlayShowFailure::Ignore},
               *serial);
}

}  // namespace kavel
