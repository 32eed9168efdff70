// Without the local language model the passes hand the text back unchanged.
#include "transcribe/llm_passes.h"

namespace kavel {

std::expected<std::string, std::string> run_profile_cleanup(std::string_view text, std::string_view,
                                                            std::string_view) {
  return std::string(text);
}

std::expected<std::string, std::string> run_smart_cleanup(std::string_view text, std::string_view, std::string_view) {
  return std::string(text);
}

}  // namespace kavel
