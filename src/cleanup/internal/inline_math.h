#pragma once
#include <string>

namespace kavel {

// The written form of a computed value: "inf", "-inf" or "NaN" when not finite; a whole value
// (within 1e-6) rounded half away from zero, saturated to 64 bits and grouped by commas
// ("1,024", "-5"); otherwise four decimals with trailing zeros and a trailing point dropped
// ("0.6667", "2.5").
std::string format_math_result(double value);

}  // namespace kavel
