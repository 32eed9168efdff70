#include "models/internal/catalog.h"

#include <fmt/format.h>

#include "core/json.h"
#include "core/service_url.h"

namespace kavel {
namespace {

struct CatalogRow {
  std::string_view id;
  std::string_view name;
  std::string_view lab;
  std::string_view architecture;
  std::string_view quantization;
  std::string_view filename;
  std::string_view repository;   // owner/name on the hub
  std::string_view remote_file;  // empty: the same as `filename`
  std::uint64_t size_bytes;
  std::uint32_t ram_estimate_mb;
  std::uint8_t speed_rating;
  std::string_view speed_text;
  std::uint8_t accuracy_rating;
  std::string_view accuracy_text;
  bool is_multilingual;
  std::string_view engine_type;
  std::string_view license;
  std::string_view sha256;
};

constexpr std::string_view kWhisperRepo = "ggerganov/whisper.cpp";

// clang-format off
constexpr CatalogRow kRows[] = {
    {"base.en", "Whisper Base English (Bundled)", "OpenAI", "Whisper", "Q5_1", "ggml-base.en-q5_1.bin", kWhisperRepo, "",
     59721011, 150, 5, "Fastest (~120ms)", 4, "Good (Daily English)", false, "whisper_cpp", "MIT",
     "4baf70dd0d7c4247ba2b81fafd9c01005ac77c2f9ef064e00dcf195d0e2fdd2f"},
    {"base.en-q8_0", "Whisper Base English (Q8_0)", "OpenAI", "Whisper", "Q8_0", "ggml-base.en-q8_0.bin", kWhisperRepo, "",
     80523000, 165, 5, "Fastest (~130ms)", 4, "High Precision 8-bit", false, "whisper_cpp", "MIT", ""},
    {"small.en-q5_1", "Whisper Small English (Q5_1)", "OpenAI", "Whisper", "Q5_1", "ggml-small.en-q5_1.bin", kWhisperRepo, "",
     190000000, 260, 4, "Fast (~180ms)", 5, "Very High (Compact)", false, "whisper_cpp", "MIT", ""},
    {"small.en", "Whisper Small English (FP16)", "OpenAI", "Whisper", "FP16", "ggml-small.en.bin", kWhisperRepo, "",
     487614201, 350, 4, "Fast (~240ms)", 5, "Very High (Full Precision)", false, "whisper_cpp", "MIT",
     "c6138d6d58ecc8322097e0f987c32f1be8bb0a18532a3f88f734d1bbf9c41e5d"},
    {"base", "Whisper Base Multilingual", "OpenAI", "Whisper", "FP16", "ggml-base.bin", kWhisperRepo, "",
     147951465, 160, 5, "Fastest (~140ms)", 4, "Good (99 Languages)", true, "whisper_cpp", "MIT",
     "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe"},
    {"small", "Whisper Small Multilingual", "OpenAI", "Whisper", "FP16", "ggml-small.bin", kWhisperRepo, "",
     487601967, 380, 4, "Fast (~280ms)", 5, "Very High (99 Languages)", true, "whisper_cpp", "MIT",
     "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b"},
    {"large-v3-turbo-q5_0", "Whisper Large-v3-Turbo (Q5_0)", "OpenAI", "Whisper", "Q5_0", "ggml-large-v3-turbo-q5_0.bin", kWhisperRepo, "",
     547000000, 620, 4, "Fast (~180ms)", 5, "Flagship Quality (99 Languages)", true, "whisper_cpp", "MIT", ""},
    {"large-v3-turbo-q8_0", "Whisper Large-v3-Turbo (Q8_0)", "OpenAI", "Whisper", "Q8_0", "ggml-large-v3-turbo-q8_0.bin", kWhisperRepo, "",
     850000000, 880, 4, "Fast (~210ms)", 5, "Near-Lossless 8-bit (99 Languages)", true, "whisper_cpp", "MIT", ""},
    {"large-v3-q5_0", "Whisper Large-v3 (Q5_0)", "OpenAI", "Whisper", "Q5_0", "ggml-large-v3-q5_0.bin", kWhisperRepo, "",
     1080000000, 1200, 3, "Moderate (~380ms)", 5, "Maximum Studio Accuracy", true, "whisper_cpp", "MIT", ""},
    {"distil-small.en", "Distil-Whisper Small English", "Hugging Face", "Distil-Whisper", "FP16", "ggml-distil-small.en.bin",
     "distil-whisper/distil-small.en", "ggml-small.en.bin",
     332000000, 220, 5, "Ultra-Fast (~95ms)", 5, "Very High (6x Distilled)", false, "whisper_cpp", "MIT", ""},
    {"distil-medium.en", "Distil-Whisper Medium English", "Hugging Face", "Distil-Whisper", "FP16", "ggml-distil-medium.en.bin",
     "distil-whisper/distil-medium.en", "ggml-medium-32-2.en.bin",
     789000000, 480, 4, "Fast (~140ms)", 5, "Near Medium Accuracy", false, "whisper_cpp", "MIT", ""},
    {"distil-large-v3-q5_0", "Distil-Whisper Large-v3 (Q5_0)", "Hugging Face", "Distil-Whisper", "Q5_0", "ggml-distil-large-v3-q5_0.bin",
     "distil-whisper/distil-large-v3-ggml", "ggml-distil-large-v3-q5_0.bin",
     547000000, 600, 4, "Fast (~160ms)", 5, "Large-v3 Quality (Distilled)", false, "whisper_cpp", "MIT", ""},
    {"nvidia-parakeet-tdt-0.6b", "NVIDIA Parakeet-TDT 0.6B V2", "NVIDIA", "Conformer-TDT", "INT8", "nvidia-parakeet-tdt-0.6b-int8.onnx",
     "istupakov/parakeet-tdt-0.6b-v2-onnx", "encoder-model.int8.onnx",
     620000000, 450, 5, "Record 64x Real-Time", 5, "Word Timestamps & Punctuation", false, "onnx_adapter", "Apache 2.0", ""},
    {"nvidia-canary-1b", "NVIDIA Canary-1B Multilingual", "NVIDIA", "Canary Conformer", "INT8", "nvidia-canary-1b-int8.onnx",
     "istupakov/canary-1b-flash-onnx", "encoder-model.int8.onnx",
     1050000000, 800, 4, "Fast (~210ms)", 5, "ASR + Translation (EN, ES, DE, FR)", true, "onnx_adapter", "CC-BY-4.0", ""},
    {"meta-omnilingual-asr", "Meta Omnilingual ASR (1,600+ Langs)", "Meta AI", "Omnilingual wav2vec", "INT8", "meta-omnilingual-300m-int8.onnx",
     "csukuangfj/sherpa-onnx-omnilingual-asr-1600-languages-300M-ctc-int8-2025-11-12", "model.int8.onnx",
     580000000, 500, 4, "Fast (~240ms)", 5, "Unprecedented 1,600+ Languages", true, "onnx_adapter", "Apache 2.0", ""},
    {"alibaba-sensevoice-small", "Alibaba SenseVoice-Small", "Alibaba", "SenseVoice", "INT8", "sensevoice-small-int8.onnx",
     "csukuangfj/sherpa-onnx-sense-voice-zh-en-ja-ko-yue-2024-07-17", "model.int8.onnx",
     150000000, 200, 5, "5x Faster than Whisper (~70ms)", 5, "Emotion Tags & Acoustic Events", true, "onnx_adapter", "Apache 2.0", ""},
    {"mistral-voxtral-3b", "Mistral Voxtral 3B (Edge SLU)", "Mistral AI", "Voxtral", "Q4_K_M", "mistral-voxtral-3b-q4_k_m.gguf",
     "bartowski/mistralai_Voxtral-Mini-3B-2507-GGUF", "mistralai_Voxtral-Mini-3B-2507-Q4_K_M.gguf",
     1850000000, 1900, 4, "Fast Local SLU (~300ms)", 5, "Spoken Language Reasoning", true, "gguf_llm", "Apache 2.0", ""},
    {"qwen2.5-1.5b", "Qwen2.5 1.5B Instruct (Smart Cleanup LLM)", "Alibaba", "Qwen LLM", "GGUF Q4_K_M", "qwen2.5-1.5b-instruct-q4_k_m.gguf",
     "Qwen/Qwen2.5-1.5B-Instruct-GGUF", "",
     986000000, 980, 4, "Fast (Local LLM)", 5, "Grammar & Tone Synthesis", true, "gguf_llm", "Apache 2.0", ""},
};
// clang-format on

ModelInfo make_entry(const CatalogRow& row, std::string_view hub) {
  ModelInfo model;
  model.id = row.id;
  model.name = row.name;
  model.lab = row.lab;
  model.architecture = row.architecture;
  model.quantization = row.quantization;
  model.filename = row.filename;
  model.url = fmt::format("{}/{}/resolve/main/{}", hub, row.repository, row.remote_file.empty() ? row.filename : row.remote_file);
  model.size_bytes = row.size_bytes;
  model.sha256 = row.sha256;
  model.speed_rating = row.speed_rating;
  model.accuracy_rating = row.accuracy_rating;
  model.speed_text = row.speed_text;
  model.accuracy_text = row.accuracy_text;
  model.ram_estimate_mb = row.ram_estimate_mb;
  model.is_multilingual = row.is_multilingual;
  model.engine_type = row.engine_type;
  model.license = row.license;
  return model;
}

}  // namespace

std::vector<ModelInfo> builtin_model_catalog() {
  const std::string hub = service_base_url(kModelHubUrlVariable, kDefaultModelHubUrl);
  std::vector<ModelInfo> catalog;
  catalog.reserve(std::size(kRows));
  for (const auto& row : kRows) catalog.push_back(make_entry(row, hub));
  ModelInfo& bundled = catalog.front();
  bundled.is_bundled = true;
  bundled.is_downloaded = true;
  bundled.downloaded_bytes = bundled.size_bytes;
  bundled.download_progress = 100.0F;
  return catalog;
}

const ModelInfo* find_model(const std::vector<ModelInfo>& catalog, std::string_view id) {
  for (const auto& model : catalog) {
    if (model.id == id) return &model;
  }
  return nullptr;
}

nlohmann::ordered_json model_info_json(const ModelInfo& model) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = model.id;
  out["name"] = model.name;
  out["lab"] = model.lab;
  out["architecture"] = model.architecture;
  out["quantization"] = model.quantization;
  out["filename"] = model.filename;
  out["url"] = model.url;
  out["size_bytes"] = model.size_bytes;
  out["sha256"] = model.sha256;
  out["speed_rating"] = model.speed_rating;
  out["accuracy_rating"] = model.accuracy_rating;
  out["speed_text"] = model.speed_text;
  out["accuracy_text"] = model.accuracy_text;
  out["ram_estimate_mb"] = model.ram_estimate_mb;
  out["is_multilingual"] = model.is_multilingual;
  out["is_bundled"] = model.is_bundled;
  out["is_active"] = model.is_active;
  out["is_downloaded"] = model.is_downloaded;
  out["is_downloading"] = model.is_downloading;
  out["is_paused"] = model.is_paused;
  out["downloaded_bytes"] = model.downloaded_bytes;
  out["download_progress"] = f32_json(model.download_progress);
  out["engine_type"] = model.engine_type;
  out["license"] = model.license;
  return out;
}

}  // namespace kavel
