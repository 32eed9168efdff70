// Test doubles of key synthesis, the clipboard, program starts and the session lock.
#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/clipboard.h"
#include "platform/fake/control.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace kavel::platform {
namespace {

struct KeyboardDouble {
  std::mutex mutex;
  std::vector<std::vector<KeyInput>> batches;
  std::deque<std::size_t> scripted;
  std::function<void(const std::vector<KeyInput>&)> listener;
};

struct ClipboardDouble {
  std::mutex mutex;
  ClipboardContents contents;
  std::uint32_t sequence = 0;
  std::optional<std::string> read_failure;
  std::optional<std::string> write_failure;
  bool unresponsive = false;
};

struct ProcessDouble {
  std::mutex mutex;
  std::vector<fake::StartedProgram> started;
  std::size_t locks = 0;
  std::optional<std::string> start_failure;
  std::optional<std::string> lock_failure;
};

KeyboardDouble& keyboard() {
  static auto* instance = new KeyboardDouble;  // closer threads may outlive a test
  return *instance;
}
ClipboardDouble& clipboard() {
  static auto* instance = new ClipboardDouble;
  return *instance;
}
ProcessDouble& processes() {
  static auto* instance = new ProcessDouble;
  return *instance;
}

constexpr std::string_view kTextTarget = "text/plain";

}  // namespace

std::size_t send_key_inputs(std::span<const KeyInput> batch) {
  KeyboardDouble& k = keyboard();
  std::vector<KeyInput> copy(batch.begin(), batch.end());
  std::function<void(const std::vector<KeyInput>&)> listener;
  std::size_t inserted = copy.size();
  {
    std::lock_guard lock(k.mutex);
    k.batches.push_back(copy);
    if (!k.scripted.empty()) {
      inserted = std::min(inserted, k.scripted.front());
      k.scripted.pop_front();
    }
    listener = k.listener;
  }
  if (listener) listener(copy);
  return inserted;
}

std::expected<ClipboardContents, std::string> clipboard_contents(std::chrono::milliseconds deadline,
                                                                  std::size_t max_bytes) {
  ClipboardDouble& c = clipboard();
  std::lock_guard lock(c.mutex);
  if (c.read_failure) return std::unexpected(*c.read_failure);
  if (c.unresponsive) {
    return std::unexpected("The clipboard owner did not answer within " + std::to_string(deadline.count()) + " ms");
  }
  std::size_t total = 0;
  for (const auto& item : c.contents.items) total += item.bytes.size();
  if (total > max_bytes) return std::unexpected("The clipboard's contents exceed the size limit");
  return c.contents;
}

std::expected<std::optional<std::string>, std::string> clipboard_text() {
  ClipboardDouble& c = clipboard();
  std::lock_guard lock(c.mutex);
  if (c.read_failure) return std::unexpected(*c.read_failure);
  for (const auto& item : c.contents.items) {
    if (item.target == kTextTarget) return std::optional<std::string>(item.bytes);
  }
  return std::optional<std::string>();
}

std::expected<std::uint32_t, std::string> put_clipboard_contents(const ClipboardContents& contents) {
  ClipboardDouble& c = clipboard();
  std::lock_guard lock(c.mutex);
  if (c.write_failure) return std::unexpected(*c.write_failure);
  c.contents = contents;
  return ++c.sequence;
}

std::expected<std::uint32_t, std::string> put_clipboard_text(std::string_view text) {
  return put_clipboard_contents(ClipboardContents{{ClipboardItem{std::string(kTextTarget), std::string(text)}}});
}

std::expected<void, std::string> clear_clipboard() {
  ClipboardDouble& c = clipboard();
  std::lock_guard lock(c.mutex);
  if (c.write_failure) return std::unexpected(*c.write_failure);
  c.contents.items.clear();
  ++c.sequence;
  return {};
}

std::uint32_t clipboard_sequence() {
  ClipboardDouble& c = clipboard();
  std::lock_guard lock(c.mutex);
  return c.sequence;
}

std::expected<void, std::string> start_program(std::string_view program, std::span<const std::string> args) {
  ProcessDouble& p = processes();
  std::lock_guard lock(p.mutex);
  if (p.start_failure) return std::unexpected(*p.start_failure);
  p.started.push_back({std::string(program), std::vector<std::string>(args.begin(), args.end())});
  return {};
}

std::expected<void, std::string> lock_session() {
  ProcessDouble& p = processes();
  std::lock_guard lock(p.mutex);
  if (p.lock_failure) return std::unexpected(*p.lock_failure);
  ++p.locks;
  return {};
}

}  // namespace kavel::platform

namespace kavel::platform::fake {

void reset_keyboard() {
  std::lock_guard lock(keyboard().mutex);
  keyboard().batches.clear();
  keyboard().scripted.clear();
  keyboard().listener = nullptr;
}

std::vector<std::vector<KeyInput>> key_batches() {
  std::lock_guard lock(keyboard().mutex);
  return keyboard().batches;
}

std::size_t count_key_events(std::uint16_t virtual_key, bool release) {
  std::lock_guard lock(keyboard().mutex);
  std::size_t n = 0;
  for (const auto& batch : keyboard().batches) {
    for (const KeyInput& key : batch) n += key.virtual_key == virtual_key && key.release == release && key.unicode_unit == 0;
  }
  return n;
}

void script_inserted_counts(std::vector<std::size_t> counts) {
  std::lock_guard lock(keyboard().mutex);
  keyboard().scripted.assign(counts.begin(), counts.end());
}

void set_key_batch_listener(std::function<void(const std::vector<KeyInput>&)> listener) {
  std::lock_guard lock(keyboard().mutex);
  keyboard().listener = std::move(listener);
}

void reset_clipboard() {
  ClipboardDouble& c = clipboard();
  std::lock_guard lock(c.mutex);
  c.contents = {};
  c.sequence = 0;
  c.read_failure.reset();
  c.write_failure.reset();
  c.unresponsive = false;
}

ClipboardContents fake_clipboard() {
  std::lock_guard lock(clipboard().mutex);
  return clipboard().contents;
}

void external_clipboard_write(ClipboardContents contents) {
  std::lock_guard lock(clipboard().mutex);
  clipboard().contents = std::move(contents);
  ++clipboard().sequence;
}

void fail_clipboard_reads(std::optional<std::string> error) {
  std::lock_guard lock(clipboard().mutex);
  clipboard().read_failure = std::move(error);
}

void fail_clipboard_writes(std::optional<std::string> error) {
  std::lock_guard lock(clipboard().mutex);
  clipboard().write_failure = std::move(error);
}

void set_clipboard_owner_unresponsive(bool unresponsive) {
  std::lock_guard lock(clipboard().mutex);
  clipboard().unresponsive = unresponsive;
}

void reset_processes() {
  ProcessDouble& p = processes();
  std::lock_guard lock(p.mutex);
  p.started.clear();
  p.locks = 0;
  p.start_failure.reset();
  p.lock_failure.reset();
}

std::vector<StartedProgram> started_programs() {
  std::lock_guard lock(processes().mutex);
  return processes().started;
}

std::size_t session_lock_count() {
  std::lock_guard lock(processes().mutex);
  return processes().locks;
}

void fail_program_starts(std::optional<std::string> error) {
  std::lock_guard lock(processes().mutex);
  processes().start_failure = std::move(error);
}

void fail_session_lock(std::optional<std::string> error) {
  std::lock_guard lock(processes().mutex);
  processes().lock_failure = std::move(error);
}

}  // namespace kavel::platform::fake
