#pragma once
// Registration of a URL scheme for the current user: links of the scheme start the running
// executable with the link as its argument.
#include <expected>
#include <string>
#include <string_view>

namespace kavel::platform {

// Registers `scheme` (e.g. "kavel") for the current user, pointing at the current executable.
// Repeated at every start; an earlier registration is overwritten.
std::expected<void, std::string> register_url_scheme(std::string_view scheme);

}  // namespace kavel::platform
