#pragma once
// File helpers shared by tests: whole-file reads and writes, files under tests/data, and a
// scratch folder removed with its contents when the test ends.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kavel::test {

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

// A new, empty folder under the system's temporary folder, named "<prefix>-XXXXXX".
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kavel-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kavel::test
