# The thumbnail provider under libFuzzer: a project of its own, built with clang
# whatever compiler builds the rest, and run for a few seconds as a test.
find_program(KOVO_CLANGXX NAMES clang++ clang++-14)
if(KOVO_CLANGXX)
  include(ExternalProject)
  set(KOVO_FUZZ_JOBS 2 CACHE STRING "Parallel jobs for building the fuzz target")
  set(thumbnail_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  ExternalProject_Add(thumbnail_fuzz_project
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${thumbnail_fuzz_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KOVO_CLANGXX} -DCMAKE_BUILD_TYPE=Release
               -DKOVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${thumbnail_fuzz_dir} --parallel ${KOVO_FUZZ_JOBS}
    INSTALL_COMMAND ""
    # Handler and engine sources change outside this project's view: let its own build decide.
    BUILD_ALWAYS ON)
  add_test(NAME thumbnail_get_thumbnail_fuzz
    COMMAND ${CMAKE_COMMAND} -DNAME=thumbnail -DFUZZER=${thumbnail_fuzz_dir}/thumbnail_fuzz
            -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus -DSCRATCH=${thumbnail_fuzz_dir}/scratch-corpus
            -DSECONDS=3 -P ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.cmake)
  set_tests_properties(thumbnail_get_thumbnail_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
endif()
