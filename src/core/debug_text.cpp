#include "core/debug_text.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace kavel {

// A string as the reader's messages show it: in double quotes, with \" \\ \n \r \t \0 and
// \u{hex} for characters that are not printable.
namespace {

bool shown_as_escape(UChar32 c) {
  if (c == ' ') return false;
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(s.size());
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s.data(), i, length, c);
    switch (c) {
      case '\0': out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    if (c < 0) {
      out += "\\u{fffd}";
    } else if (shown_as_escape(c)) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else {
      out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out + "\"";
}

}  // namespace kavel
