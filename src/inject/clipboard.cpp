// Clipboard access around a paste: the text, the full previous content, and putting it back
// unless another application wrote in the meantime.
#include <fmt/format.h>

#include "core/log.h"
#include "inject/inject.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::inject";

}  // namespace

std::optional<std::string> read_clipboard_text() {
  auto text = platform::clipboard_text();
  if (!text) {
    log_warn(kTarget, "Failed to open clipboard for reading current contents", {{"error", text.error()}});
    return std::nullopt;
  }
  return *text;
}

std::expected<std::uint32_t, std::string> set_clipboard_text(std::string_view text) {
  return platform::put_clipboard_text(text);
}

std::expected<platform::ClipboardContents, std::string> save_clipboard() {
  return platform::clipboard_contents(kClipboardSaveDeadline, kClipboardSaveMaxBytes);
}

void restore_clipboard(const platform::ClipboardContents& saved, std::uint32_t paste_seq) {
  const std::uint32_t current_seq = platform::clipboard_sequence();
  if (current_seq != paste_seq) {
    log_info(kTarget, "Clipboard was updated by another application; skipping restore to prevent race conditions",
             {{"current_seq", std::to_string(current_seq)}, {"paste_seq", std::to_string(paste_seq)}});
    return;
  }
  if (saved.items.empty()) {
    if (platform::clear_clipboard()) log_debug(kTarget, "Emptied temporary transcript from clipboard");
    return;
  }
  if (auto restored = platform::put_clipboard_contents(saved); !restored) {
    log_warn(kTarget, fmt::format("Failed to restore previous clipboard text: {}", restored.error()));
    return;
  }
  log_debug(kTarget, "Restored previous clipboard contents successfully");
}

}  // namespace kavel
