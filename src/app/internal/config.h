#pragma once
// The configuration embedded in the executable and handed to the shell at start-up: identity,
// the two windows, the content-security policy, the URL scheme, the updater and the front end's
// access rights.
#include "platform/shell_app.h"

namespace kavel {

inline constexpr const char* kAppIdentifier = "com.kavel.app";

platform::ShellConfig app_config();

}  // namespace kavel
