# Links take a few seconds each with the default linker and there are about a hundred of them:
# the faster linkers, where installed, do the same work in a fraction of the time.
include(CheckLinkerFlag)
foreach(kovo_linker lld gold)
  check_linker_flag(CXX "-fuse-ld=${kovo_linker}" KOVO_HAS_LD_${kovo_linker})
  if(KOVO_HAS_LD_${kovo_linker})
    add_link_options(-fuse-ld=${kovo_linker})
    break()
  endif()
endforeach()

# The standard headers most of our files include, parsed once per target instead of once per
# file. Only system headers: a change to one of ours must not rebuild a whole layer.
# Off by default: on our build machines the time saved parsing was lost again loading the large
# precompiled files into every compile: a clean test build cost more processor time, not less.
option(KOVO_PCH "Precompile the common standard headers" OFF)
set(KOVO_PCH_HEADERS <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <functional> <memory> <mutex> <string> <string_view> <utility> <vector>)

# kovo_precompile(target headers...) precompiles the headers for the target. Its compiles go
# through pch-compile, which writes a precompiled header under another name and renames it into
# place once complete: a build stopped half-way leaves no truncated header that the next build
# would take as current.
function(kovo_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  set(launcher ${PROJECT_SOURCE_DIR}/cmake/pch-compile)
  get_target_property(outer ${target} CXX_COMPILER_LAUNCHER)
  if(outer)
    list(APPEND launcher ${outer})
  endif()
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()

# kovo_add_layer(name INCLUDE_ROOT dir [LINKS layers...] [EMPTY])
# A layer is one static library. Its headers are included as
# "<folder>/<subsystem>/<file>.h" relative to its include root.
function(kovo_add_layer name)
  cmake_parse_arguments(L "EMPTY" "INCLUDE_ROOT" "LINKS" ${ARGN})
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${L_INCLUDE_ROOT})
  target_compile_features(${name} PUBLIC cxx_std_20)
  if(L_LINKS)
    target_link_libraries(${name} PUBLIC ${L_LINKS})
  endif()
  if(L_EMPTY)
    # A layer with no sources yet still has to link.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty_layer.cpp)
  elseif(KOVO_PCH)
    kovo_precompile(${name} ${KOVO_PCH_HEADERS})
  endif()
endfunction()

option(KOVO_UNITY_TESTS "Compile the test programs' files in batches (unity build)" ON)
set(KOVO_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")

# The test programs share one precompiled GoogleTest: they all compile with the same options.
function(kovo_test_pch_target)
  if(TARGET kovo_test_pch OR NOT KOVO_PCH)
    return()
  endif()
  # An executable like the programs that reuse it: the header must be compiled as position
  # independent executable code (-fPIE) too, or the compiler refuses it.
  add_executable(kovo_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/empty_layer.cpp)
  target_link_libraries(kovo_test_pch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_features(kovo_test_pch PRIVATE cxx_std_20)
  target_compile_options(kovo_test_pch PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  kovo_precompile(kovo_test_pch <gtest/gtest.h> ${KOVO_PCH_HEADERS})
endfunction()

# kovo_add_test(name SOURCES files... LINKS libs...)
# One test program per subsystem folder keeps the link count down.
function(kovo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  target_link_libraries(${name} PRIVATE ${T_LINKS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Test code needs no heavy optimisation, the libraries it drives are built optimised: this
  # keeps the test build cheap.
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  if(KOVO_PCH)
    kovo_test_pch_target()
    target_precompile_headers(${name} REUSE_FROM kovo_test_pch)
  endif()
  # Test files compile in batches: each batch parses GoogleTest and the layer headers once.
  # Files of one program share a batch, so their file-local names must differ.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KOVO_UNITY_TESTS}
                        UNITY_BUILD_BATCH_SIZE ${KOVO_UNITY_BATCH})
  if(KOVO_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes the test files, so GCC takes a fixture in a file's anonymous namespace,
    # used by a test at file scope, for one shared through a header: it is not.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # Test names carry the case names, never the printed bytes of a parameter. The suites that
  # look at the shared X display (screenshots, keyboard focus) run one at a time: a window of
  # another test would cover theirs or take their keys.
  set(display_suites "*OnDisplay.*:*OnScreen.*:*DisplayTest.*")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       TEST_FILTER "-${display_suites}" TEST_LIST ${name}_TESTS
                       PROPERTIES ENVIRONMENT "KOVO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       TEST_FILTER "${display_suites}" TEST_LIST ${name}_DISPLAY_TESTS
                       PROPERTIES ENVIRONMENT "KOVO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
                                  RESOURCE_LOCK x_display)
endfunction()
