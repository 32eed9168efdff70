#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

// The key-cap label of one spoken key name: "control" gives "Ctrl", "windows key" gives "Win",
// "escape" gives "Esc"; any other word gets its first character upper-cased and the rest
// lower-cased ("p" gives "P", "f5" gives "F5").
std::string shortcut_key_label(std::string_view spoken_key);

// One "- Item." line per non-empty item of a spoken bulleted list: leading "*", "-" and "•"
// characters go, the first character is upper-cased, and "." is added unless the item already
// ends in "." or ";".
std::vector<std::string> format_bullet_lines(const std::vector<std::string_view>& items);

}  // namespace kavel
