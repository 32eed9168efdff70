// The strict JSON reader through its largest record: any text either fails with a message or
// reads as settings whose written form reads back to the same written form. settings.json is
// read whole up to 64 MiB (kTextFileReadLimit), and one with long lists runs to megabytes:
// libFuzzer: -max_len=67108864
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/internal/settings_json.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto settings = kavel::parse_settings(text);
  if (!settings) {
    kavel::fuzz::check(!settings.error().empty(), "a refused text names its fault");
    return 0;
  }
  const std::string written = kavel::settings_to_pretty_json(*settings);
  const auto reread = kavel::parse_settings(written);
  kavel::fuzz::check(reread.has_value(), "written settings read back");
  kavel::fuzz::check(kavel::settings_to_pretty_json(*reread) == written, "written settings are stable");
  return 0;
}
