#include <dlfcn.h>

#include "os/libraries.h"

namespace kavel::os {
namespace {

std::string last_loader_error(const char* fallback) {
  const char* error = ::dlerror();
  return error != nullptr ? error : fallback;
}

}  // namespace

std::expected<LoadedLibrary, std::string> load_library(const char* file_name) {
  // Local: the library's symbols are reached through library_function only, never resolved
  // for libraries loaded after it.
  void* handle = ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::unexpected(last_loader_error(file_name));
  return LoadedLibrary{handle};
}

std::expected<void*, std::string> library_function(LoadedLibrary library, const char* name) {
  ::dlerror();
  void* address = ::dlsym(library.handle, name);
  if (address == nullptr) return std::unexpected(last_loader_error(name));
  return address;
}

}  // namespace kavel::os
