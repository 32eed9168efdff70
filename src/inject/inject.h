#pragma once
// Getting text and keys into whichever application has the keyboard focus.
//
//   inject_text(text, method_name, add_trailing_space)  pastes or types a finished dictation
//   undo_last_injection()                                removes the last one again
//   send_enter(), send_ctrl_v(), ...                     fixed key combinations
//   read_clipboard_text(), set_clipboard_text(), save_clipboard(), restore_clipboard()
//
// Every key operation first releases modifier keys the user may still hold (15 ms pause), then
// sends its events as one batch; a paste also waits for the target to read the clipboard. So call
// these from a worker thread, not the main thread that serves the windows. Log target
// "kavel_lib::inject".
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/clock.h"
#include "core/locks.h"
#include "platform/clipboard.h"
#include "settings/settings.h"

namespace kavel {

// ---- key synthesis ---------------------------------------------------------------------------

using KeyResult = std::expected<void, std::string>;

void release_held_modifiers();
void send_media_play_pause();
// One Backspace press and release per count, all in one batch.
KeyResult send_backspaces(std::uint64_t count);
// Each UTF-16 unit of the text as a press and a release.
KeyResult type_unicode_text(std::string_view text);

KeyResult send_ctrl_v();
KeyResult send_ctrl_a();
KeyResult send_ctrl_c();
KeyResult send_ctrl_x();
KeyResult send_ctrl_y();
KeyResult send_ctrl_z();
KeyResult send_enter();
KeyResult send_tab();
KeyResult send_escape();
KeyResult send_ctrl_s();
KeyResult send_ctrl_f();
KeyResult send_ctrl_t();
KeyResult send_ctrl_w();
KeyResult send_ctrl_backspace();
KeyResult send_delete_line();
KeyResult send_select_line();
KeyResult send_select_word_left();
KeyResult send_home();
KeyResult send_end();
KeyResult send_ctrl_home();
KeyResult send_ctrl_end();

// ---- clipboard -------------------------------------------------------------------------------

// How long, and how much, the clipboard's previous content may take to save before a paste.
inline constexpr std::chrono::milliseconds kClipboardSaveDeadline{500};
inline constexpr std::size_t kClipboardSaveMaxBytes = 64u * 1024 * 1024;

// The clipboard's text; none when it holds no text or cannot be read (logged at WARN).
std::optional<std::string> read_clipboard_text();
// Replaces the clipboard's content by the text; returns the sequence number of that write.
std::expected<std::uint32_t, std::string> set_clipboard_text(std::string_view text);
// Every data format on the clipboard, in full; an error when it cannot all be had within the
// deadline and size cap above.
std::expected<platform::ClipboardContents, std::string> save_clipboard();
// Puts `saved` back (empties the clipboard when it holds nothing) unless someone wrote to the
// clipboard after `paste_seq`. Failures are logged only.
void restore_clipboard(const platform::ClipboardContents& saved, std::uint32_t paste_seq);

// ---- text injection --------------------------------------------------------------------------

struct NoFocusedWindow {};
struct ElevatedWindow {};
struct ClipboardError {
  std::string text;
};
struct SendInputFailed {
  std::string text;
};
using InjectError = std::variant<NoFocusedWindow, ElevatedWindow, ClipboardError, SendInputFailed>;

// "NoFocusedWindow", "ClipboardError(\"...\")", ...
std::string fmt_inject_error(const InjectError& error);

struct LastInjection {
  MonoClock::time_point at;
  std::uint64_t char_count = 0;      // Unicode scalar values inserted (the log figure)
  std::uint64_t grapheme_count = 0;  // user-perceived characters: Backspaces needed to undo
  InjectionMethod method = InjectionMethod::Clipboard;
  bool ends_with_terminator = false;  // last non-space character is '.', '!' or '?'
  bool ends_with_whitespace = false;  // last byte is a space, tab or line feed
};

// LAST_INJECTION: the last successful insertion, for continuation casing and undo.
PoisonableMutex<std::optional<LastInjection>>& last_injection_slot();

// The focus and elevation check made before anything is sent.
std::expected<std::uint64_t, InjectError> check_injection_target();

// The paste itself, after the target check: the text onto the clipboard, Ctrl+V, a wait for the
// target to read it, then `saved` put back (when given) unless someone wrote to the clipboard since.
std::expected<void, InjectError> paste_text(std::string_view text, const platform::ClipboardContents* saved);

// Inserts the text into the focused window. `method_name` "type_keys" or "clipboard" picks the
// method; anything else (or none) leaves it to the setting.
std::expected<void, InjectError> inject_text(std::string text, const std::optional<std::string>& method_name,
                                             bool add_trailing_space);

// Lower-cases the first letter so a dictation continues the previous sentence; keeps acronyms,
// "I", "I'm" and text that does not start with a letter.
std::string decapitalize_for_continuation(std::string_view text);

void record_last_injection(std::uint64_t char_count, InjectionMethod method, std::string_view text);

// Removes the last insertion: one Backspace per character typed, Ctrl+Z after a paste or when
// nothing is recorded.
std::expected<void, InjectError> undo_last_injection();

}  // namespace kavel
