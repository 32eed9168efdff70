#pragma once
// Texts shown inside messages and log lines the way the system has always shown them: in double
// quotes, with \" \\ \n \r \t \0 escaped and \u{hex} for characters that are not printable
// (invalid UTF-8 shows as \u{fffd}).
#include <string>
#include <string_view>

namespace kavel {

std::string debug_quoted(std::string_view text);

}  // namespace kavel
