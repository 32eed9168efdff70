#include "core/model_name.h"

#include <fmt/format.h>

namespace kavel {

bool is_valid_model_name(std::string_view name) {
  if (name.starts_with("cloud:")) return true;
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::expected<void, std::string> check_model_name(std::string_view name) {
  if (is_valid_model_name(name)) return {};
  return std::unexpected(fmt::format("Invalid model name '{}': expected a model file name or a cloud engine id", name));
}

}  // namespace kavel
