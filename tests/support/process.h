#pragma once
// Runs a shell command and returns what it wrote on standard output (empty when it could not
// be started); for tests that look at the desktop through command-line tools.
#include <cstdio>

#include <string>

namespace kavel::test {

inline std::string command_output(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

}  // namespace kavel::test
