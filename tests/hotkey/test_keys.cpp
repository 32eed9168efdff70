// kavel-test-keys: presses keys as the user does, through the device "Xvfb keyboard" (its raw
// events count as real, unlike core XTest's), for the tests that are not C++ (the page tests).
//
//   kavel-test-keys Control_L+Alt_L+t Escape
//   kavel-test-keys --xtest --hold=1500 Control_L+Alt_L+k
//
// Each argument is a chord of keysym names joined by "+": its keys go down in order, then up in
// order. The keys go to the window with the keyboard focus. Options come first: --hold=MS keeps
// each chord's keys down that long (the server repeats them meanwhile, as for a user holding
// them); --xtest sends through the XTest device instead. Exit status 2 on bad usage, 1 when there
// is no such device or a keysym is unknown.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "x_keyboard.h"  // last: Xlib's macros

namespace {

std::vector<KeySym> chord_keys(const std::string& chord) {
  std::vector<KeySym> keys;
  std::size_t start = 0;
  while (start <= chord.size()) {
    const std::size_t end = chord.find('+', start);
    const std::string name = chord.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol) {
      std::fprintf(stderr, "kavel-test-keys: unknown keysym \"%s\"\n", name.c_str());
      return {};
    }
    keys.push_back(keysym);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  using kavel::test::KeySource;
  KeySource source = KeySource::Keyboard;
  std::chrono::milliseconds hold{0};
  int first = 1;
  for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
    const std::string_view option = argv[first];
    if (option == "--xtest") {
      source = KeySource::XTest;
    } else if (option.starts_with("--hold=")) {
      hold = std::chrono::milliseconds(std::atoi(argv[first] + 7));
    } else {
      std::fprintf(stderr, "kavel-test-keys: unknown option \"%s\"\n", argv[first]);
      return 2;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: kavel-test-keys [--xtest] [--hold=MS] CHORD...\n");
    return 2;
  }
  kavel::test::Keyboard keyboard;
  if (!keyboard.ready()) {
    std::fprintf(stderr, "kavel-test-keys: no \"Xvfb keyboard\" device\n");
    return 1;
  }
  for (int i = first; i < argc; ++i) {
    const auto keys = chord_keys(argv[i]);
    if (keys.empty()) return 1;
    keyboard.press(keys, source);
    if (hold.count() > 0) std::this_thread::sleep_for(hold);
    keyboard.release(keys, source);
  }
  return 0;
}
