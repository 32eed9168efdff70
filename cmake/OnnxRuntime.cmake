# ONNX Runtime 1.29 from the fetched package: the Linux x64 library (SONAME libonnxruntime.so.1)
# and the platform-neutral C/C++ headers the package keeps inside its iOS framework folder.
set(KAVEL_ORT_DIR ${KAVEL_DEPS_DIR}/src/onnxruntime-0.4.9/package/Plugins)
set(ort_lib_src ${KAVEL_ORT_DIR}/Linux/x64/libonnxruntime.so)
set(ort_headers ${KAVEL_ORT_DIR}/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers)
if(NOT EXISTS ${ort_lib_src})
  message(FATAL_ERROR "${ort_lib_src} is missing: run scripts/fetch-deps.sh first")
endif()

# The library is installed next to the binaries under its SONAME, which the loader looks for.
set(KAVEL_ORT_LIB ${CMAKE_BINARY_DIR}/lib/libonnxruntime.so.1)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib ${CMAKE_BINARY_DIR}/include/onnxruntime)
configure_file(${ort_lib_src} ${KAVEL_ORT_LIB} COPYONLY)
file(GLOB ort_header_files ${ort_headers}/*.h)
file(COPY ${ort_header_files} DESTINATION ${CMAKE_BINARY_DIR}/include/onnxruntime)

add_library(onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime PROPERTIES
  IMPORTED_LOCATION ${KAVEL_ORT_LIB}
  IMPORTED_SONAME libonnxruntime.so.1
  INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/include/onnxruntime
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/include/onnxruntime)
set(CMAKE_BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)
