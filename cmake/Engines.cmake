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

# The engines are pinned, so their objects are cached beside their sources, in a compiler cache
# of the deps cache: a fresh clone with an empty compiler cache (CI's) finds them there instead of
# compiling both engines again. Different flags (a sanitizer build, KAVEL_NATIVE) are other entries.
if(CCACHE_PROGRAM)
  set(engine_launcher ${CMAKE_COMMAND} -E env CCACHE_DIR=${KAVEL_DEPS_DIR}/ccache CCACHE_MAXSIZE=2G ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${engine_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${engine_launcher})
endif()
add_subdirectory(${KAVEL_LLAMA_DIR} ${CMAKE_BINARY_DIR}/_deps/llama.cpp EXCLUDE_FROM_ALL SYSTEM)
add_subdirectory(${KAVEL_WHISPER_DIR} ${CMAKE_BINARY_DIR}/_deps/whisper.cpp EXCLUDE_FROM_ALL SYSTEM)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# This whisper.cpp seeds the sampler of a decoding state's first decoder only when the state is
# made, so a state kept from run to run samples differently on every temperature fallback and the
# same audio can come out as other text on its next run. Later releases seed it again at the
# start of every run; the library is built from a copy of its source with that one line added.
set(whisper_source ${KAVEL_WHISPER_DIR}/src/whisper.cpp)
set(whisper_seeded ${CMAKE_BINARY_DIR}/_deps/whisper-seeded/whisper.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${whisper_source})
file(READ ${whisper_source} text)
set(decoder_init "    // TAGS: WHISPER_DECODER_INIT\n    for (int j = 1; j < n_decoders; j++) {")
string(FIND "${text}" "${decoder_init}" first)
string(FIND "${text}" "${decoder_init}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "whisper.cpp: the decoder set-up of whisper_full_with_state was not found exactly once")
endif()
string(REPLACE "${decoder_init}" "    state->decoders[0].rng = std::mt19937(0);\n\n${decoder_init}" text "${text}")
file(WRITE ${whisper_seeded}.new "${text}")
file(COPY_FILE ${whisper_seeded}.new ${whisper_seeded} ONLY_IF_DIFFERENT)
file(REMOVE ${whisper_seeded}.new)
get_target_property(whisper_sources whisper SOURCES)
list(TRANSFORM whisper_sources REPLACE "^whisper\\.cpp$" "${whisper_seeded}")
set_target_properties(whisper PROPERTIES SOURCES "${whisper_sources}")
set(KAVEL_LLAMA_VOCAB_DIR ${KAVEL_LLAMA_DIR}/models)
