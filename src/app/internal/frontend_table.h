#pragma once
// The generated table of the embedded front end (see tools/embed_frontend). Internal to
// lib/frontend.cpp.
#include <cstddef>

namespace kavel::frontend_detail {

struct FrontendEntry {
  const char* site_path;  // "/index.html"; the table is sorted by it
  std::size_t offset;     // of the compressed bytes in the blob
  std::size_t compressed_size;
  std::size_t original_size;
};

extern const FrontendEntry kFrontendEntries[];
extern const std::size_t kFrontendEntryCount;

}  // namespace kavel::frontend_detail

extern "C" const unsigned char kavel_frontend_blob_begin[];
