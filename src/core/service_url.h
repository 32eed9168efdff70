#pragma once
// Base addresses of outside services (identity, model hub, cloud transcription ...). Each can be
// replaced through an environment variable so tests can point it at a local fake server; the
// replacement is honoured only when it is an http(s) address on the loopback interface, so a
// stray environment (a .env file, say) can never send a token or key to another host.
#include <string>
#include <string_view>

namespace kavel {

// An http or https URL whose host is "localhost", an IPv4 address in 127.0.0.0/8 or [::1].
bool is_loopback_url(std::string_view url);

// The value of `variable` without trailing slashes when it is set, not empty and a loopback
// URL; otherwise `default_base`. A value that is set but refused is logged (without the value).
std::string service_base_url(std::string_view variable, std::string_view default_base);

}  // namespace kavel
