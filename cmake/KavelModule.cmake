# kavel_module(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One folder is one module: a static library kavel_<NAME> whose headers are included as
# "<NAME>/header.h" from src/.

function(kavel_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(kavel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(kavel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(kavel_${name} PRIVATE ${KAVEL_WARNINGS})
  target_link_libraries(kavel_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Links a program (the application, a tool, a test). A platform library is taken whole: modules
# that reach it only through others come after it on the link line and must still find every
# platform function.
function(kavel_link_program target)
  set(deps ${ARGN})
  list(TRANSFORM deps REPLACE "^(kavel_platform_fake|kavel_platform_linux)$" "$<LINK_LIBRARY:WHOLE_ARCHIVE,\\1>")
  target_link_libraries(${target} PRIVATE ${deps})
endfunction()

# kavel_test(NAME SOURCES ... DEPS ...): a GoogleTest program registered with ctest.
# Tests that need the desktop session get the label "desktop" (see tests/CMakeLists.txt).
function(kavel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT TARGET kavel_test_main)
    # Every test program's main(), compiled once for all of them.
    add_library(kavel_test_main OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_compile_options(kavel_test_main PRIVATE ${KAVEL_WARNINGS})
    target_link_libraries(kavel_test_main PRIVATE GTest::gmock GTest::gtest)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kavel_test_main)
  target_compile_options(${name} PRIVATE ${KAVEL_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KAVEL_SOURCE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  kavel_link_program(${name} ${ARG_DEPS} GTest::gmock GTest::gtest)
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" ENVIRONMENT "KAVEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
