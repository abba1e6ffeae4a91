# Shared compile settings and helpers for the project's own targets.
add_library(brakkon_options INTERFACE)
target_compile_options(brakkon_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Woverloaded-virtual -Wimplicit-fallthrough)
if(BRAKKON_WERROR)
  target_compile_options(brakkon_options INTERFACE -Werror)
endif()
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
function(brakkon_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brakkon_options ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null")
endfunction()

# brakkon_bench(NAME SOURCES ... DEPS ...): a Google Benchmark executable.
function(brakkon_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brakkon_options ${ARG_DEPS} benchmark::benchmark)
endfunction()

# Folders (relative to the repository root) to leave out of this build, for building one
# part while another is half-written: -DBRAKKON_EXCLUDE="engine/render;tests/engine/render".
set(BRAKKON_EXCLUDE "" CACHE STRING "Folders to leave out of the build")
function(brakkon_add_folder dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  if(NOT rel IN_LIST BRAKKON_EXCLUDE AND EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()
