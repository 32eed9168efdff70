#pragma once
// Opens web links with the user's default browser.
#include <expected>
#include <string>
#include <string_view>

namespace kavel::platform {

// Opens an http or https URL in the default browser. Any other scheme (file, a program path,
// a custom scheme) is refused: links reach this from pages and sign-in responses.
std::expected<void, std::string> open_in_browser(std::string_view url);

}  // namespace kavel::platform
