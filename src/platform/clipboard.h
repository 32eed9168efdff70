#pragma once
// The system clipboard, shared with every other application. Reads are bounded by a deadline and
// a size cap because the clipboard's owner is another program that may answer slowly or never.
// Every function may be called from any thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel::platform {

// One data format of the clipboard: its name (a MIME type or X target such as "image/png",
// "UTF8_STRING") and its bytes exactly as the owner gave them.
struct ClipboardItem {
  std::string target;
  std::string bytes;

  bool operator==(const ClipboardItem&) const = default;
};

// Everything the clipboard offers as data; empty when nothing is on it.
struct ClipboardContents {
  std::vector<ClipboardItem> items;

  bool operator==(const ClipboardContents&) const = default;
};

// Every data format of the clipboard, each in full. Fails when the owner does not hand over all
// of them within `deadline`, or when together they exceed `max_bytes`: partial contents are never
// returned, so a caller can tell "saved in full" from "could not be saved".
std::expected<ClipboardContents, std::string> clipboard_contents(std::chrono::milliseconds deadline,
                                                                  std::size_t max_bytes);

// The clipboard's text (UTF-8, invalid sequences replaced by U+FFFD); none when it holds no text.
// Fails when the clipboard cannot be read.
std::expected<std::optional<std::string>, std::string> clipboard_text();

// Replace the clipboard's content by the text, or by every item of `contents`. Each returns the
// clipboard sequence number once the write itself has been counted in it.
std::expected<std::uint32_t, std::string> put_clipboard_text(std::string_view text);
std::expected<std::uint32_t, std::string> put_clipboard_contents(const ClipboardContents& contents);

// Leaves the clipboard empty.
std::expected<void, std::string> clear_clipboard();

// Grows by one with every change of the clipboard's content, whoever made it (this process too).
std::uint32_t clipboard_sequence();

}  // namespace kavel::platform
