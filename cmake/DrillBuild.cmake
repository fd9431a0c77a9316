# Shared build settings and the helpers every module uses to declare itself.

option(DRILL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(DRILL_TESTS "Build the unit tests" ${PROJECT_IS_TOP_LEVEL})
option(DRILL_BENCHMARKS "Build the Google Benchmark programs" OFF)
option(DRILL_FUZZ "Build the libFuzzer targets (clang only; instruments every library for coverage)" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Every program lands in one place: build/<preset>/bin.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_library(drill_warnings INTERFACE)
target_compile_options(drill_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12's optimiser reports std::string internals as maybe-uninitialised or overlapping after inlining
# (false positives it is known for); Debug builds keep both warnings, where they are reliable.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(drill_warnings INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized -Wno-restrict>)
endif()

add_library(drill_sanitizers INTERFACE)
if(DRILL_SANITIZE)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # asan-stack=0 keeps symmetric transfer between coroutines from growing the stack. Clang 14's
        # function-type check cannot place its prologue data in split coroutine functions ("Cannot
        # represent a difference across sections"), so it is left out.
        target_compile_options(drill_sanitizers INTERFACE -fsanitize=address,undefined -fno-sanitize=function
                                                          -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                                                          -mllvm -asan-stack=0 -foptimize-sibling-calls)
    else()
        # asan-stack=0 keeps symmetric transfer between coroutines from growing the stack.
        target_compile_options(drill_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                          -fno-sanitize-recover=undefined --param=asan-stack=0
                                                          -foptimize-sibling-calls)
    endif()
    target_link_options(drill_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
if(DRILL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "DRILL_FUZZ needs clang (libFuzzer): configure with the fuzz preset")
    endif()
    # Coverage feedback from every library the targets reach, not only from the target files.
    target_compile_options(drill_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

# drill_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A module library: public headers under include/, sources under src/. Alias drill::<name>.
function(drill_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} drill_sanitizers PRIVATE ${ARG_PRIVATE_DEPS} drill_warnings)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} drill_sanitizers)
    endif()
    add_library(drill::${name} ALIAS ${name})
endfunction()

# drill_add_test(<name> SOURCES ... DEPS ...): one GoogleTest program registered with CTest.
function(drill_add_test name)
    if(NOT DRILL_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} drill_test_support GTest::gmock GTest::gtest_main drill_warnings
                                          drill_sanitizers)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endfunction()

# drill_add_bench(<name> SOURCES ... DEPS ...): one Google Benchmark program in build/<preset>/bench.
function(drill_add_bench name)
    if(NOT DRILL_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark drill_warnings)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/support/include)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# drill_add_fuzz(<name> SOURCES ... DEPS ... CORPUS <folder>): one libFuzzer program in build/<preset>/fuzz,
# and its seed corpus (real files kept under tests/fuzz/corpus/) recorded for scripts/fuzz.sh.
function(drill_add_fuzz name)
    if(NOT DRILL_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} drill_warnings drill_sanitizers)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${name} ${ARG_CORPUS}\n")
    add_dependencies(drill_fuzz_all ${name})
endfunction()
