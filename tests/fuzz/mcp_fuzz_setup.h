#pragma once
// What the MCP fuzz targets share: a fixed token in the (fake) credential store, and a
// configuration folder with a small history so that the tools have something to read.
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/fake/control.h"
#include "secrets/secrets.h"
#include "settings/settings.h"

namespace kavel::fuzz {

inline constexpr std::string_view kMcpToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
inline constexpr std::uint16_t kMcpPort = 4321;

inline void set_up_mcp_once() {
  static const bool ready = [] {
    const auto folder = std::filesystem::temp_directory_path() / "kavel-mcp-fuzz" / "com.kavel.app";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "history.json")
        << R"([{"id":"hist-1","text":"Straße notes","timestamp":1,"formatted_time":"00:00 UTC","duration_ms":900,)"
           R"("model_name":"ggml-base.en-q5_1.bin","wpm":120,"word_count":2}])";
    platform::fake::set_app_config_dir(folder);
    platform::fake::put_credential(kCredentialService, kMcpTokenUserName, kMcpToken);
    return true;
  }();
  (void)ready;
}

}  // namespace kavel::fuzz
