#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace kavel {

// One IPv4 octet from its written or spoken form: "192", "one nine two", "twelve", "one oh one".
// nullopt when the text is not an octet (a value above 255, an unknown word, four pieces ...).
std::optional<std::uint8_t> parse_spoken_octet(std::string_view text);

}  // namespace kavel
