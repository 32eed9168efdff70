#include "model_paths/model_paths.h"

#include <system_error>

#include "platform/paths.h"

namespace kavel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCloudPrefix = "cloud:";

bool is_cloud_id(std::string_view name) { return name.starts_with(kCloudPrefix); }

void create_folder_quietly(const fs::path& folder) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
}

bool exists_quietly(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

}  // namespace

std::vector<fs::path> model_file_candidates(const fs::path& name) {
  std::vector<fs::path> candidates{models_dir() / name};
  if (auto resource = platform::resource_dir()) {
    candidates.push_back(*resource / "resources" / "models" / name);
    candidates.push_back(*resource / "models" / name);
  }
  if (auto cwd = platform::current_dir()) {
    candidates.push_back(*cwd / "native" / "resources" / "models" / name);
    candidates.push_back(*cwd / "resources" / "models" / name);
  }
  return candidates;
}

fs::path models_dir() {
  if (auto appdata = platform::appdata_dir()) {
    fs::path folder = *appdata / "Kavel" / "models";
    create_folder_quietly(folder);
    return folder;
  }
  if (auto config = platform::app_config_dir()) {
    fs::path folder = *config / "models";
    create_folder_quietly(folder);
    return folder;
  }
  return fs::path("resources") / "models";
}

fs::path resolve_model_path(std::string_view name) {
  if (is_cloud_id(name)) return fs::path(name);
  // Joining an unchecked name would let "../x" or "/x" reach any file.
  const fs::path file_name(is_valid_model_name(name) ? name : kDefaultModelFileName);
  auto candidates = model_file_candidates(file_name);
  if (auto config = platform::app_config_dir()) candidates.push_back(*config / "models" / file_name);
  for (const auto& candidate : candidates) {
    if (exists_quietly(candidate)) return candidate;
  }
  return candidates.front();
}

}  // namespace kavel
