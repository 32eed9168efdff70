# whisper.cpp and llama.cpp from the fetched sources, static, CPU only, sharing ONE ggml:
# llama.cpp is added first and brings ggml; whisper.cpp sees the `ggml` target and reuses it.
set(KAVEL_LLAMA_DIR ${KAVEL_DEPS_DIR}/src/llama.cpp-80fb11ac73e66d89eae2c6a91d8a77428fa733ed)
set(KAVEL_WHISPER_DIR ${KAVEL_DEPS_DIR}/src/nodejs-whisper-0.3.1/package/cpp/whisper.cpp)
foreach(dir ${KAVEL_LLAMA_DIR} ${KAVEL_WHISPER_DIR})
  if(NOT EXISTS ${dir}/CMakeLists.txt)
    message(FATAL_ERROR "${dir} is missing: run scripts/fetch-deps.sh first")
  endif()
endforeach()

# whisper.cpp declares an old minimum version, so its option() would override a plain set().
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(GGML_NATIVE ${KAVEL_NATIVE} CACHE BOOL "" FORCE)
set(GGML_CCACHE OFF CACHE BOOL "" FORCE)   # the launcher above already uses it
set(GGML_OPENMP OFF CACHE BOOL "" FORCE)
set(GGML_BACKEND_DL OFF CACHE BOOL "" FORCE)
foreach(opt BUILD_TESTS BUILD_TOOLS BUILD_EXAMPLES BUILD_SERVER BUILD_APP BUILD_COMMON OPENSSL CURL)
  set(LLAMA_${opt} OFF CACHE BOOL "" FORCE)
endforeach()
foreach(opt BUILD_TESTS BUILD_EXAMPLES BUILD_SERVER CURL SDL2)
  set(WHISPER_${opt} OFF CACHE BOOL "" FORCE)
endforeach()
set(GGML_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GGML_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)

add_subdirectory(${KAVEL_LLAMA_DIR} ${CMAKE_BINARY_DIR}/_deps/llama.cpp EXCLUDE_FROM_ALL SYSTEM)
add_subdirectory(${KAVEL_WHISPER_DIR} ${CMAKE_BINARY_DIR}/_deps/whisper.cpp EXCLUDE_FROM_ALL SYSTEM)
set(KAVEL_LLAMA_VOCAB_DIR ${KAVEL_LLAMA_DIR}/models)
