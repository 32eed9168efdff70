#pragma once
// Helpers shared by the settings, history and profiles tests.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kavel::testing {

inline std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file under tests/data (KAVEL_TEST_DATA is set by ctest; the fallback serves direct runs).
inline std::string read_test_data(const std::string& relative) {
  const char* root = std::getenv("KAVEL_TEST_DATA");
  const std::filesystem::path base = root != nullptr ? root : KAVEL_SOURCE_TEST_DATA;
  return read_file_text(base / relative);
}

}  // namespace kavel::testing
