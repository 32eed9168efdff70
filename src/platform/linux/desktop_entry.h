#pragma once
// Pieces of the freedesktop Desktop Entry format the Linux layer writes.
#include <string>
#include <string_view>

namespace kavel::platform::linux_layer {

// One argument of an Exec value, always quoted so that blanks and shell characters in it are
// taken literally: `"`, `` ` ``, `$` and `\` are escaped and `%` is doubled (field codes). The
// key-file escaping of the value as a whole is applied later, when the value is written.
std::string desktop_exec_argument(std::string_view argument);

}  // namespace kavel::platform::linux_layer
