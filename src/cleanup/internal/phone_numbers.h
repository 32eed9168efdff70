#pragma once
#include <string>

namespace kavel {

// North American phone numbers dictated in words or loose digit groups, written in their usual
// forms: "call one eight hundred five five five one two one two" gives "call 1-800-555-1212".
std::string format_phone_numbers(std::string text);

}  // namespace kavel
