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

# Every function and variable in a section of its own, and the link keeps only the sections a
# program reaches: a unity batch pulled in for one function no longer brings the rest of its
# batch, nor the shared libraries only that rest calls (with --as-needed, which the compiler
# passes, lld records a library only when a kept section uses it). A test program then starts
# without loading the windowing, movie or OpenGL libraries its tests never reach.
option(KOVO_GC_SECTIONS "Drop the functions and data no program reaches at link time" ON)
if(KOVO_GC_SECTIONS)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()

# The standard headers most of our files include, parsed once per target instead of once per
# file: most of a library file's compile is parsing them. Only system headers: a change to one of
# ours must not rebuild a whole layer.
option(KOVO_PCH "Precompile the common standard headers" ON)
set(KOVO_PCH_HEADERS <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <functional> <memory> <mutex> <string> <string_view> <utility> <vector>)

# kovo_precompile(target headers...) precompiles the headers for the target. Its compiles go
# through pch-compile, which writes a precompiled header under another name and renames it into
# place once complete: a build stopped half-way leaves no truncated header that the next build
# would take as current.
function(kovo_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  kovo_pch_launcher(${target})
endfunction()

# kovo_pch_launcher(target): the target's compiles, which build or use a precompiled header, go
# through pch-compile.
function(kovo_pch_launcher target)
  set(launcher ${PROJECT_SOURCE_DIR}/cmake/pch-compile)
  get_target_property(outer ${target} CXX_COMPILER_LAUNCHER)
  if(outer)
    list(APPEND launcher ${outer})
  endif()
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()

# kovo_add_image_generator(program SOURCE file RUN_TARGET target COMMENT text)
# A program that draws interface images with our own drawing code, and the target that runs it
# into the images folder (KOVO_IMAGES_DIR) again whenever the program changes.
function(kovo_add_image_generator name)
  cmake_parse_arguments(G "" "SOURCE;RUN_TARGET;COMMENT" "" ${ARGN})
  add_executable(${name} ${G_SOURCE})
  target_link_libraries(${name} PRIVATE vd_imagegen_support)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${name} ${KOVO_IMAGES_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${name}
    COMMENT "${G_COMMENT}")
  add_custom_target(${G_RUN_TARGET} ALL DEPENDS ${stamp})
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
  endif()
endfunction()

# kovo_inline_within_files(name): every file is built position independent, and then GCC takes
# any function of external linkage for one the loader might replace, so it inlines none into its
# callers in the same file and assumes nothing of what it does. Nothing replaces our functions
# (the one shared library exports four entry points): the layers that draw, encode and read
# documents drop that assumption.
function(kovo_inline_within_files name)
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
endfunction()

# kovo_targets_under(dir var) sets var to every target defined in dir and the folders beneath it.
function(kovo_targets_under dir var)
  set(pending ${dir})
  set(targets)
  while(pending)
    list(POP_FRONT pending dir)
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${dir_targets})
    list(APPEND pending ${subdirs})
  endwhile()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target exists: each library of several C++ files (the layers, the archive
# engine, the application's libraries) precompiles the common standard headers. A precompiled
# header costs about as much as parsing them for three files, so smaller targets go without.
function(kovo_precompile_libraries)
  if(NOT KOVO_PCH)
    return()
  endif()
  kovo_targets_under(${CMAKE_CURRENT_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(pch ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(pch OR reuse)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count GREATER_EQUAL 4)
      kovo_precompile(${t} ${KOVO_PCH_HEADERS})
    endif()
  endforeach()
endfunction()

option(KOVO_UNITY_LIBRARIES "Compile the libraries' files in batches (unity build)" ON)
set(KOVO_UNITY_LIBRARY_BATCH 8 CACHE STRING "Library files per unity batch")
# Called once every target exists: each library of several C++ files compiles them in batches,
# each batch parsing the layers' headers once. Files of one library may share a batch, so their
# file-local names (anonymous namespaces, static functions, macros) must differ; a file that
# cannot share one sets SKIP_UNITY_BUILD_INCLUSION.
function(kovo_unity_libraries)
  if(NOT KOVO_UNITY_LIBRARIES)
    return()
  endif()
  kovo_targets_under(${CMAKE_CURRENT_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      continue()
    endif()
    # A target that sets UNITY_BUILD itself keeps its choice.
    get_target_property(own ${t} UNITY_BUILD)
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(NOT own MATCHES "NOTFOUND$" OR count LESS 2)
      continue()
    endif()
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${KOVO_UNITY_LIBRARY_BATCH})
    # The script binding files name their bound classes with one-letter aliases, file by file:
    # each compiles alone.
    get_target_property(dir ${t} SOURCE_DIR)
    set(bindings)
    foreach(src ${sources})
      if(src MATCHES "(^|/)pkg_[^/]*\\.cpp$")
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir})
        list(APPEND bindings ${src})
      endif()
    endforeach()
    if(bindings)
      set_source_files_properties(${bindings} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # As for the tests: GCC takes a batch's included files for headers.
      target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

option(KOVO_UNITY_TESTS "Compile the test programs' files in batches (unity build)" ON)
set(KOVO_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")
# Test code needs no optimisation, the libraries it drives are built optimised: generating the
# assertions' code is most of a test batch's compile, and at -O1 it took half again as long.
set(KOVO_TEST_OPTIMISE $<$<NOT:$<CONFIG:Debug>>:-O0>)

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
  target_compile_options(kovo_test_pch PRIVATE ${KOVO_TEST_OPTIMISE})
  kovo_precompile(kovo_test_pch <gtest/gtest.h> ${KOVO_PCH_HEADERS})
endfunction()

# kovo_add_test(name SOURCES files... LINKS libs...)
# One test program per subsystem folder keeps the link count down.
function(kovo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  target_link_libraries(${name} PRIVATE ${T_LINKS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Whatever reads media decodes other people's files in the decoding process.
  if(TARGET kovo_decoder)
    add_dependencies(${name} kovo_decoder)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Test data is found from here, not from __FILE__, which a compiler cache may make relative.
  target_compile_definitions(${name} PRIVATE KOVO_TESTS_SOURCE="${PROJECT_SOURCE_DIR}/tests")
  target_compile_options(${name} PRIVATE ${KOVO_TEST_OPTIMISE})
  if(KOVO_PCH)
    kovo_test_pch_target()
    target_precompile_headers(${name} REUSE_FROM kovo_test_pch)
    kovo_pch_launcher(${name})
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
  # CTest runs each GoogleTest suite of the program as one test (cmake/KovoTestSuites.cmake),
  # found when CTest starts from the program's own list of its tests.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${PROJECT_SOURCE_DIR}/cmake/KovoTestSuites.cmake]==])
kovo_add_gtest_suites(PROGRAM [==[$<TARGET_FILE:${name}>]==] NAME [==[${name}]==]
  LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.txt]==]
  WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
  DATA [==[${PROJECT_SOURCE_DIR}/tests/data]==]
  RESULTS [==[${CMAKE_BINARY_DIR}/test-results]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
