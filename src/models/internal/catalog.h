#pragma once
// The built-in model catalogue: the 18 speech and language models the models page offers, with
// where each file comes from and what it should be. Every call builds a fresh copy, so callers
// may fill the state fields of their own copy.
//
//     auto catalog = builtin_model_catalog();
//     const ModelInfo* entry = find_model(catalog, "small.en");
//     std::string json = to_json_compact(model_info_json(*entry));
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kavel {

inline constexpr std::string_view kModelsLogTarget = "kavel_lib::models";
// The hub's address; tests point it at a fake hub on the loopback interface.
inline constexpr std::string_view kModelHubUrlVariable = "KAVEL_MODEL_HUB_URL";
inline constexpr std::string_view kDefaultModelHubUrl = "https://huggingface.co";

struct ModelInfo {
  std::string id;
  std::string name;
  std::string lab;
  std::string architecture;
  std::string quantization;
  std::string filename;  // the name in the models folder
  std::string url;
  std::uint64_t size_bytes = 0;
  std::string sha256;  // 64 hex digits, any case; empty: no check
  std::uint8_t speed_rating = 0;
  std::uint8_t accuracy_rating = 0;
  std::string speed_text;
  std::string accuracy_text;
  std::uint32_t ram_estimate_mb = 0;
  bool is_multilingual = false;
  bool is_bundled = false;
  // State, filled by the list command.
  bool is_active = false;
  bool is_downloaded = false;
  bool is_downloading = false;
  bool is_paused = false;
  std::uint64_t downloaded_bytes = 0;
  float download_progress = 0.0F;
  std::string engine_type;  // "whisper_cpp", "onnx_adapter" or "gguf_llm"
  std::string license;
};

// The 18 entries in display order. Only the bundled entry starts as downloaded (100 percent).
std::vector<ModelInfo> builtin_model_catalog();

// The first entry whose id equals `id` byte for byte.
const ModelInfo* find_model(const std::vector<ModelInfo>& catalog, std::string_view id);

// The 24-key object, in the fixed key order.
nlohmann::ordered_json model_info_json(const ModelInfo& model);

}  // namespace kavel
