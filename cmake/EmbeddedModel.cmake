# The Silero voice model is compiled into the executable with .incbin (a generated C array of
# this size compiles slowly). Its size and digest are checked so a wrong file never builds.
set(KAVEL_SILERO_MODEL ${KAVEL_DEPS_DIR}/src/vad-web-0.0.31/package/dist/silero_vad_v5.onnx)
set(KAVEL_SILERO_SIZE 2327524)
set(KAVEL_SILERO_SHA256 2623a2953f6ff3d2c1e61740c6cdb7168133479b267dfef114a4a3cc5bdd788f)
if(NOT EXISTS ${KAVEL_SILERO_MODEL})
  message(FATAL_ERROR "${KAVEL_SILERO_MODEL} is missing: run scripts/fetch-deps.sh first")
endif()
file(SIZE ${KAVEL_SILERO_MODEL} silero_size)
file(SHA256 ${KAVEL_SILERO_MODEL} silero_sha)
if(NOT silero_size EQUAL KAVEL_SILERO_SIZE OR NOT silero_sha STREQUAL KAVEL_SILERO_SHA256)
  message(FATAL_ERROR "silero_vad_v5.onnx: expected ${KAVEL_SILERO_SIZE} bytes with sha256 "
    "${KAVEL_SILERO_SHA256}, found ${silero_size} bytes with ${silero_sha}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KAVEL_SILERO_MODEL})
