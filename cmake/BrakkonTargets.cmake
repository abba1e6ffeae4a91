# Shared compile settings and helpers for the project's own targets.
add_library(brakkon_options INTERFACE)
target_compile_options(brakkon_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Woverloaded-virtual -Wimplicit-fallthrough)
if(BRAKKON_WERROR)
  target_compile_options(brakkon_options INTERFACE -Werror)
endif()
# GCC 12 at -O3 reports overlapping or oversized copies inside the standard library's own
# string and algorithm code that cannot happen (-Wrestrict, -Wstringop-* false positives);
# without this the Release build would not build with -Werror.
target_compile_options(brakkon_options INTERFACE
  "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-restrict;-Wno-stringop-overread;-Wno-stringop-overflow>")
if(BRAKKON_SANITIZE)
  target_compile_options(brakkon_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(brakkon_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(brakkon_options INTERFACE BRAKKON_ASSERTS=1)
endif()
# Programming-error checks (engine/core/assert.h) in Debug builds as well as sanitizer ones.
target_compile_definitions(brakkon_options INTERFACE $<$<CONFIG:Debug>:BRAKKON_ASSERTS=1>)
target_include_directories(brakkon_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(brakkon_options INTERFACE
  BRAKKON_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets")

# brakkon_library(NAME SOURCES ... DEPS ...): a static library of the project.
function(brakkon_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC brakkon_options ${ARG_DEPS})
endfunction()

# brakkon_test(NAME SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
include(GoogleTest)
# A test target is named after its folder under tests/: tests/engine/render holds
# engine_render_tests, and any further binaries there engine_render_<what>_tests.
function(brakkon_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${folder}")
  if(NOT name MATCHES "^${prefix}(_[a-z0-9_]+)?_tests$")
    message(FATAL_ERROR "Test target ${name} in tests/${folder}: name it ${prefix}_tests "
      "(or ${prefix}_<what>_tests for a further binary of the folder)")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brakkon_options ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT
      "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data")
endfunction()

# brakkon_bench(NAME SOURCES ... DEPS ...): a Google Benchmark executable.
function(brakkon_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brakkon_options ${ARG_DEPS} benchmark::benchmark)
endfunction()

# Engine modules, platform services, test and benchmark folders (relative to the repository
# root) to leave out of this build, for building one part while another is half-written:
# -DBRAKKON_EXCLUDE="engine/render;tests/engine/render". Game folders cannot be left out.
set(BRAKKON_EXCLUDE "" CACHE STRING "Folders to leave out of the build")

# brakkon_add_folder(DIR): adds DIR unless BRAKKON_EXCLUDE names it. A folder that the build
# names but that does not exist is a configure error, never a silent skip.
function(brakkon_add_folder dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  if(rel IN_LIST BRAKKON_EXCLUDE)
    return()
  endif()
  if(NOT EXISTS ${dir}/CMakeLists.txt)
    message(FATAL_ERROR "The build names the folder ${rel}/, but ${rel}/CMakeLists.txt does "
      "not exist: add the folder or take it out of the list")
  endif()
  add_subdirectory(${dir})
endfunction()
