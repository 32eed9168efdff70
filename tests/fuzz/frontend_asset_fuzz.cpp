// The embedded front end's lookup by site path: any path is either one of the embedded files,
// handed out whole with a content type, or "not found"; never a read outside the table. The page
// may ask for any path, as long as a URL can be (web engines take 2 MB):
// libFuzzer: -max_len=2097152
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "app/internal/frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto type = kavel::content_type_for(path);
  kavel::fuzz::check(!type.empty(), "every path has a content type");
  const auto asset = kavel::frontend_asset(path);
  const auto paths = kavel::frontend_paths();
  const bool embedded = std::find(paths.begin(), paths.end(), path) != paths.end();
  kavel::fuzz::check(asset.has_value() == embedded, "exactly the embedded paths are found");
  if (asset) kavel::fuzz::check(asset->content_type == type, "an asset carries its path's content type");
  return 0;
}
