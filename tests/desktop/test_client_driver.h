#pragma once
// Drives kavel-test-client (test_client.cpp): the focused window that synthesised keys and pastes
// land in during the desktop tests.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/child_process.h"

namespace kavel::test {

// One clipboard format: its target name and its bytes.
using ClipboardOffer = std::vector<std::pair<std::string, std::string>>;

// A 1x1 PNG's first bytes, for a clipboard image. The literal holds NULs, so it gives its own
// length (a count given by hand once read past its end).
inline const std::string kPngBytes = [] {
  using namespace std::string_literals;
  return "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\xff\x00"s;
}();

class TestClient : public JsonLinesPeer {
 public:
  // Starts the client (KAVEL_TEST_CLIENT); `started()` tells whether it came up focused.
  explicit TestClient(std::vector<std::string> env = {});

  bool started() const { return window_ != 0; }

  std::string text();
  // Waits until the buffer equals `expected`; returns the buffer's text either way and, when it
  // matched, the steady-clock time at which it did.
  struct Waited {
    std::string text;
    std::optional<std::chrono::steady_clock::time_point> matched_at;
  };
  Waited wait_text(const std::string& expected, std::chrono::milliseconds timeout = 20s);
  // The buffer's text and the steady-clock time of its last change (none before any).
  struct Changed {
    std::string text;
    std::optional<std::chrono::steady_clock::time_point> at;
  };
  Changed last_change();
  bool set_text(const std::string& text);
  bool focus();
  bool own_clipboard(const ClipboardOffer& items);
  // The client takes the clipboard with `items` the moment its buffer equals `text`.
  bool own_clipboard_when_text(const std::string& text, const ClipboardOffer& items);
  // The clipboard's targets (every one listed) and the bytes of each data target.
  struct Clipboard {
    std::vector<std::string> targets;
    ClipboardOffer items;
  };
  Clipboard clipboard();
  std::vector<std::string> keys();
  bool reset_keys();
  // The client stops answering anything (the clipboard included) for `duration`.
  bool freeze(std::chrono::milliseconds duration);

 private:
  bool ok(nlohmann::json request);

  unsigned long window_ = 0;
};

}  // namespace kavel::test
