// Text injection: the focus and elevation check, continuation casing, paste or typing, and the
// record of the last insertion that "delete that" undoes.
#include <unicode/uchar.h>

#include <fmt/format.h>

#include <chrono>

#include "core/debug_text.h"
#include "core/log.h"
#include "core/unicode.h"
#include "inject/inject.h"
#include "platform/foreground.h"
#include "settings/settings.h"

namespace kavel {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTarget = "kavel_lib::inject";
constexpr auto kContinuationWindow = 5s;
constexpr auto kPasteSettle = 150ms;

struct InjectionSettings {
  InjectionMethod method = InjectionMethod::Clipboard;
  bool auto_copy = false;
  bool continuation_casing = true;
};

InjectionSettings read_injection_settings() {
  InjectionSettings out;
  SettingsState* state = find_settings_state();
  if (state == nullptr) return out;
  auto guard = state->settings.lock();
  if (!guard) return out;
  out.method = (*guard)->injection_method;
  out.auto_copy = (*guard)->auto_copy_to_clipboard;
  out.continuation_casing = (*guard)->smart_continuation_casing;
  return out;
}

InjectionMethod choose_method(const std::optional<std::string>& name, InjectionMethod setting) {
  if (name == "type_keys") return InjectionMethod::TypeKeys;
  if (name == "clipboard") return InjectionMethod::Clipboard;
  return setting;
}

bool is_uppercase(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_UPPERCASE) != 0; }

// Continues the previous insertion's sentence when it ended less than 5 s ago without a
// terminator: lower-cased first letter, and a space unless one is already there.
std::string apply_continuation(std::string text) {
  auto guard = last_injection_slot().lock();
  if (!guard) return text;
  const std::optional<LastInjection>& last = **guard;
  if (!last || mono_now() - last->at >= kContinuationWindow || last->ends_with_terminator) return text;
  text = decapitalize_for_continuation(text);
  if (!last->ends_with_whitespace && !text.starts_with(' ')) text.insert(text.begin(), ' ');
  return text;
}

std::expected<void, InjectError> type(std::string_view text, bool auto_copy) {
  if (auto_copy) (void)set_clipboard_text(text);
  if (auto typed = type_unicode_text(text); !typed) return std::unexpected(SendInputFailed{typed.error()});
  return {};
}

}  // namespace

PoisonableMutex<std::optional<LastInjection>>& last_injection_slot() {
  static auto* slot = new PoisonableMutex<std::optional<LastInjection>>;  // read by detached threads
  return *slot;
}

std::string fmt_inject_error(const InjectError& error) {
  struct Format {
    std::string operator()(const NoFocusedWindow&) const { return "NoFocusedWindow"; }
    std::string operator()(const ElevatedWindow&) const { return "ElevatedWindow"; }
    std::string operator()(const ClipboardError& e) const { return fmt::format("ClipboardError({})", debug_quoted(e.text)); }
    std::string operator()(const SendInputFailed& e) const { return fmt::format("SendInputFailed({})", debug_quoted(e.text)); }
  };
  return std::visit(Format{}, error);
}

std::expected<void, InjectError> paste_text(std::string_view text, const platform::ClipboardContents* saved) {
  auto paste_seq = set_clipboard_text(text);
  if (!paste_seq) return std::unexpected(ClipboardError{paste_seq.error()});
  if (auto pasted = send_ctrl_v(); !pasted) return std::unexpected(SendInputFailed{pasted.error()});
  sleep_for(kPasteSettle);
  if (saved != nullptr) restore_clipboard(*saved, *paste_seq);
  return {};
}

std::expected<std::uint64_t, InjectError> check_injection_target() {
  const auto window = platform::foreground_window();
  if (!window || window->pid == 0) return std::unexpected(NoFocusedWindow{});
  if (window->pid == platform::this_process_id()) {
    log_debug(kTarget, "Focused window belongs to Kavel; proceeding with injection");
  }
  const platform::Elevation elevation = platform::process_elevated(window->pid);
  const bool target_elevated =
      elevation == platform::Elevation::Elevated || elevation == platform::Elevation::AccessDenied;
  if (!target_elevated || platform::this_process_elevated()) return window->handle;
  log_warn(kTarget, "Target process is elevated; blocked by Windows UIPI", {{"pid", std::to_string(window->pid)}});
  return std::unexpected(ElevatedWindow{});
}

std::string decapitalize_for_continuation(std::string_view text) {
  const std::string_view rest = trim_start(text);
  if (rest.empty()) return std::string(text);
  std::size_t pos = 0;
  const char32_t c1 = next_code_point(rest, pos);
  if (!is_alphabetic(c1)) return std::string(text);
  if (pos < rest.size()) {
    std::size_t after = pos;
    const char32_t c2 = next_code_point(rest, after);
    if (is_uppercase(c2)) return std::string(text);
    if (c1 == U'I' && (c2 == U'\'' || c2 == U' ')) return std::string(text);
  } else if (c1 == U'I') {
    return std::string(text);
  }
  std::string out(text.substr(0, text.size() - rest.size()));
  out += to_lower(rest.substr(0, pos));
  out += rest.substr(pos);
  return out;
}

void record_last_injection(std::uint64_t char_count, InjectionMethod method, std::string_view text) {
  LastInjection record;
  record.char_count = char_count;
  record.grapheme_count = count_grapheme_clusters(text);
  record.method = method;
  const std::string_view trimmed = trim_end(text);
  record.ends_with_terminator = !trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == '!' || trimmed.back() == '?');
  record.ends_with_whitespace = !text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n');
  auto guard = last_injection_slot().lock();
  if (!guard) return;
  record.at = mono_now();
  **guard = record;
}

std::expected<void, InjectError> inject_text(std::string text, const std::optional<std::string>& method_name,
                                             bool add_trailing_space) {
  if (auto target = check_injection_target(); !target) return std::unexpected(target.error());
  const InjectionSettings settings = read_injection_settings();
  InjectionMethod method = choose_method(method_name, settings.method);
  if (settings.continuation_casing) text = apply_continuation(std::move(text));
  if (add_trailing_space && !text.ends_with(' ')) text.push_back(' ');

  // A paste replaces the whole clipboard, so its previous content is saved first. What cannot be
  // saved in full (an owner too slow, content too large) would be destroyed: type instead.
  std::optional<platform::ClipboardContents> saved;
  if (method == InjectionMethod::Clipboard && !settings.auto_copy) {
    auto contents = save_clipboard();
    if (contents) {
      saved = std::move(*contents);
    } else {
      log_warn(kTarget, "Clipboard content could not be saved in full; typing the text instead",
               {{"error", contents.error()}});
      method = InjectionMethod::TypeKeys;
    }
  }

  const std::uint64_t chars = count_code_points(text);
  log_info(kTarget, "Injecting text into focused application",
           {{"method", std::string(debug_name(method))},
            {"chars", std::to_string(chars)},
            {"add_trailing_space", add_trailing_space ? "true" : "false"}});
  const auto inserted = method == InjectionMethod::Clipboard ? paste_text(text, saved ? &*saved : nullptr)
                                                             : type(text, settings.auto_copy);
  if (!inserted) return inserted;
  record_last_injection(chars, method, text);
  return {};
}

std::expected<void, InjectError> undo_last_injection() {
  if (auto target = check_injection_target(); !target) return std::unexpected(target.error());
  release_held_modifiers();
  std::optional<LastInjection> last;
  {
    auto guard = last_injection_slot().lock();
    if (!guard) return std::unexpected(SendInputFailed{"Failed to lock last injection record"});
    last = std::exchange(**guard, std::nullopt);
  }
  KeyResult undone;
  if (last) {
    log_info(kTarget, "Deleting last inserted text",
             {{"char_count", std::to_string(last->char_count)}, {"method", std::string(debug_name(last->method))}});
    // One Backspace per user-perceived character: a typed emoji with a skin tone is two scalar
    // values but one character to the target, and a second Backspace would eat earlier text.
    undone = last->method == InjectionMethod::TypeKeys ? send_backspaces(last->grapheme_count) : send_ctrl_z();
  } else {
    log_info(kTarget, "No recorded prior injection; sending Ctrl+Z as default undo");
    undone = send_ctrl_z();
  }
  if (!undone) return std::unexpected(SendInputFailed{undone.error()});
  return {};
}

}  // namespace kavel
