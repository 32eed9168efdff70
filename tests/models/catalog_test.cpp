// The built-in catalogue: fixed order, unique keys, exact look-up and the JSON form.
#include <gtest/gtest.h>

#include <set>

#include "core/json.h"
#include "models/internal/catalog.h"
#include "support/env_guard.h"

namespace {

using namespace kavel;

TEST(ModelCatalog, EighteenEntriesWithUniqueIdsAndFileNamesInOrder) {
  const auto catalog = builtin_model_catalog();
  ASSERT_EQ(catalog.size(), 18u);
  EXPECT_EQ(catalog.front().id, "base.en");
  EXPECT_EQ(catalog.back().id, "qwen2.5-1.5b");
  std::set<std::string> ids, files;
  for (const auto& model : catalog) {
    ids.insert(model.id);
    files.insert(model.filename);
    const auto extension = std::filesystem::path(model.filename).extension().string();
    const std::string expected = model.engine_type == "whisper_cpp" ? ".bin" : model.engine_type == "onnx_adapter" ? ".onnx" : ".gguf";
    EXPECT_EQ(extension, expected) << model.id;
    EXPECT_TRUE(model.sha256.empty() || model.sha256.size() == 64) << model.id;
  }
  EXPECT_EQ(ids.size(), 18u);
  EXPECT_EQ(files.size(), 18u);
  // Same size, different files: each is installed and deleted by its own name.
  EXPECT_EQ(catalog[6].size_bytes, catalog[11].size_bytes);
  EXPECT_NE(catalog[6].filename, catalog[11].filename);
}

TEST(ModelCatalog, LookUpIsExactByteForByte) {
  const auto catalog = builtin_model_catalog();
  ASSERT_NE(find_model(catalog, "base.en"), nullptr);
  EXPECT_EQ(find_model(catalog, "base.en")->filename, "ggml-base.en-q5_1.bin");
  for (const std::string_view near : {"Base.en", "base.en ", "", "base.e"}) {
    EXPECT_EQ(find_model(catalog, near), nullptr) << near;
  }
}

TEST(ModelCatalog, UrlsFollowTheHubAddressAndTheRemoteFileNames) {
  EnvGuard env;
  env.set("KAVEL_MODEL_HUB_URL", std::nullopt);
  auto catalog = builtin_model_catalog();
  EXPECT_EQ(find_model(catalog, "small.en")->url,
            "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.en.bin");
  EXPECT_EQ(find_model(catalog, "distil-small.en")->url,
            "https://huggingface.co/distil-whisper/distil-small.en/resolve/main/ggml-small.en.bin");
  EXPECT_EQ(find_model(catalog, "qwen2.5-1.5b")->url,
            "https://huggingface.co/Qwen/Qwen2.5-1.5B-Instruct-GGUF/resolve/main/qwen2.5-1.5b-instruct-q4_k_m.gguf");
  EXPECT_TRUE(find_model(catalog, "alibaba-sensevoice-small")->url.ends_with("/resolve/main/model.int8.onnx"));
  env.set("KAVEL_MODEL_HUB_URL", "http://127.0.0.1:9/");
  catalog = builtin_model_catalog();
  EXPECT_EQ(catalog[1].url, "http://127.0.0.1:9/ggerganov/whisper.cpp/resolve/main/ggml-base.en-q8_0.bin");
}

TEST(ModelCatalog, JsonOfTheBundledAndAnUndigestedEntry) {
  const auto catalog = builtin_model_catalog();
  const auto bundled = model_info_json(catalog[0]);
  ASSERT_EQ(bundled.size(), 24u);
  EXPECT_EQ(bundled.begin().key(), "id");
  EXPECT_EQ((--bundled.end()).key(), "license");
  const std::string text = to_json_compact(bundled);
  EXPECT_NE(text.find(R"("is_bundled":true,"is_active":false,"is_downloaded":true,"is_downloading":false,)"
                      R"("is_paused":false,"downloaded_bytes":59721011,"download_progress":100.0,"engine_type":"whisper_cpp")"),
            std::string::npos)
      << text;
  const std::string second = to_json_compact(model_info_json(catalog[1]));
  EXPECT_NE(second.find(R"("size_bytes":80523000,"sha256":"","speed_rating":5,)"), std::string::npos) << second;
  EXPECT_NE(second.find(R"("download_progress":0.0,)"), std::string::npos) << second;
}

}  // namespace
