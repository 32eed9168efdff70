#include "platform/linux/desktop_entry.h"

namespace kavel::platform::linux_layer {

std::string desktop_exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        quoted += '\\';
        quoted += c;
        break;
      case '%':
        quoted += "%%";
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace kavel::platform::linux_layer
