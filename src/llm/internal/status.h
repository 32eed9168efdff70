#pragma once
// What the front end's status command reports of the model slot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "llm/llm.h"

namespace kavel {

struct LlmStatus {
  bool is_loaded = false;
  std::string model_filename;
  bool model_found = false;
  std::optional<std::uint64_t> idle_seconds;  // null when no use is recorded
};

// `model_name` absent means the default file (the preference is not consulted). A name that
// cannot be a file name is reported as not found and is never joined to a folder.
LlmStatus get_llm_status(std::optional<std::string_view> model_name);

// {"is_loaded", "model_filename", "model_found", "idle_seconds"} in that order.
nlohmann::ordered_json llm_status_json(const LlmStatus& status);

}  // namespace kavel
