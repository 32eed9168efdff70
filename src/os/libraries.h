#pragma once
// Shared libraries loaded while the program runs, for dependencies that only one rarely used
// feature needs: linking them would make every start pay for resolving them. A library loaded
// here stays loaded until the process ends.
//
// Like files.h this has no test double and depends on nothing of the system's own.
//
//     auto library = load_library("libexample.so.1");
//     auto function = library ? library_function(*library, "example_open") : ...;
#include <expected>
#include <string>

namespace kavel::os {

struct LoadedLibrary {
  void* handle;
};

// Loads the library by file name through the system's search path, resolving all of its
// functions at once. Fails with the system's text, which names the library.
std::expected<LoadedLibrary, std::string> load_library(const char* file_name);

// The address of a function the library exports; fails with the system's text, which names it.
std::expected<void*, std::string> library_function(LoadedLibrary library, const char* name);

}  // namespace kavel::os
