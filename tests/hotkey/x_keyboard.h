#pragma once
// A second X client for the desktop tests: presses keys as the user (through the slave device
// "Xvfb keyboard", whose raw events count as real) or as a program (core XTest, counted as
// injected), and grabs keys of its own. Include it after every other header: Xlib's macros
// (None, Bool, ...) break many.
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <string_view>

namespace kavel::test {

class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
      if (std::string_view(devices[i].name) == "Xvfb keyboard") device_ = XOpenDevice(display_, devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
  }
  ~Keyboard() {
    if (device_ != nullptr) XCloseDevice(display_, device_);
    XCloseDisplay(display_);
  }
  bool ready() const { return device_ != nullptr; }

  // Presses the keys in order, then releases them in order.
  void chord(std::initializer_list<KeySym> keysyms, bool as_user = true) {
    for (KeySym k : keysyms) as_user ? user(k, true) : program(k, true);
    for (KeySym k : keysyms) as_user ? user(k, false) : program(k, false);
  }

  void user(KeySym keysym, bool press) {
    XTestFakeDeviceKeyEvent(display_, device_, keycode(keysym), press, nullptr, 0, CurrentTime);
    XSync(display_, False);
  }
  void program(KeySym keysym, bool press) {
    XTestFakeKeyEvent(display_, keycode(keysym), press, CurrentTime);
    XSync(display_, False);
  }
  // Grabs the combination for this client; false on BadAccess.
  bool grab(KeySym keysym, unsigned modifiers) {
    g_refused = false;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
      if (e->error_code == BadAccess) g_refused = true;
      return 0;
    });
    XGrabKey(display_, keycode(keysym), modifiers, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return !g_refused;
  }
  void ungrab(KeySym keysym, unsigned modifiers) {
    XUngrabKey(display_, keycode(keysym), modifiers, DefaultRootWindow(display_));
    XSync(display_, False);
  }
  // Whether another client holds the whole keyboard (an active grab).
  bool keyboard_taken() {
    const int result = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
  }

 private:
  KeyCode keycode(KeySym keysym) { return XKeysymToKeycode(display_, keysym); }

  static inline bool g_refused = false;
  Display* display_;
  XDevice* device_ = nullptr;
};

}  // namespace kavel::test
