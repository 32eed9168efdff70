# Guards on the project's own code: warnings (errors in CI), sanitizer builds and fuzz targets.
# The engines are added with their own flags and never see the warning set.

# Warnings stay warnings while editing; CI (and anyone passing -DKAVEL_WERROR=ON) turns them into
# errors so that none lands.
if(DEFINED ENV{CI})
  set(kavel_werror_default ON)
else()
  set(kavel_werror_default OFF)
endif()
option(KAVEL_WERROR "Treat warnings in the project's own code as errors (on when CI is set)" ${kavel_werror_default})

set(KAVEL_WARNINGS -Wall -Wextra -Wshadow -Werror=return-type)
if(KAVEL_WERROR)
  # g++ 12 reports -Wrestrict on std::string's own inlined copies (a known false positive of
  # that release), so it stays a warning.
  list(APPEND KAVEL_WARNINGS -Werror -Wno-error=restrict)
endif()

# KAVEL_SANITIZE=address,undefined instruments everything built here (scripts/sanitize.sh).
# Undefined behaviour stops the program so that a test fails instead of printing and going on.
set(KAVEL_SANITIZE "" CACHE STRING "Sanitizers for the whole build, as for -fsanitize= (e.g. address,undefined)")
if(KAVEL_SANITIZE)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=${KAVEL_SANITIZE};-fno-sanitize-recover=all;-fno-omit-frame-pointer>")
  add_link_options(-fsanitize=${KAVEL_SANITIZE})
endif()

# KAVEL_FUZZ builds the libFuzzer targets with clang (scripts/fuzz.sh); the product builds with
# g++. Every library is instrumented for coverage and checked by ASan and UBSan.
option(KAVEL_FUZZ "Build the fuzz targets with libFuzzer (clang only; see scripts/fuzz.sh)" OFF)
if(KAVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KAVEL_FUZZ needs clang (scripts/fuzz.sh configures clang-16)")
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link,address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer>")
  # libstdc++ 12's <expected> is only offered when __cpp_concepts says 202002L, which clang 16
  # does not announce although it compiles what <expected> needs.
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L;-Wno-builtin-macro-redefined;-Wno-macro-redefined>")
  add_link_options(-fsanitize=address,undefined)
endif()

# kavel_fuzz_target(NAME [DEPS targets...])
# A fuzz target is the file tests/fuzz/NAME_fuzz.cpp, which defines LLVMFuzzerTestOneInput, and
# its corpus folder tests/fuzz/corpus/NAME/ (seeds and every past finding). Adding one is that
# file, the folder, and one line in tests/fuzz/CMakeLists.txt:
#     kavel_fuzz_target(deep_link DEPS kavel_app)
# With KAVEL_FUZZ it builds the libFuzzer program fuzz_NAME (run by scripts/fuzz.sh NAME SECONDS).
# In the normal build it builds fuzz_replay_NAME, which runs the corpus once, registered with
# ctest as fuzz_corpus_NAME so that every finding stays a regression test.
function(kavel_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  if(KAVEL_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} ${dir}/${name}_fuzz.cpp)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    set(exe fuzz_replay_${name})
    add_executable(${exe} ${dir}/${name}_fuzz.cpp ${dir}/replay_main.cpp)
    add_test(NAME fuzz_corpus_${name} COMMAND ${exe} ${dir}/corpus/${name})
    set_tests_properties(fuzz_corpus_${name} PROPERTIES LABELS unit)
  endif()
  target_compile_options(${exe} PRIVATE ${KAVEL_WARNINGS})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  kavel_link_program(${exe} ${ARG_DEPS})
endfunction()
