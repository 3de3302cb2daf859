# The Photoshop parser under libFuzzer: a project of its own, built with clang
# whatever compiler builds the rest, and run for a few seconds as a test.
find_program(KOVO_CLANGXX NAMES clang++ clang++-14)
if(KOVO_CLANGXX)
  include(ExternalProject)
  set(KOVO_FUZZ_JOBS 2 CACHE STRING "Parallel jobs for building the fuzz target")
  set(psd_fuzz_binary_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  ExternalProject_Add(psd_fuzz_project
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${psd_fuzz_binary_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KOVO_CLANGXX} -DCMAKE_BUILD_TYPE=Release
               -DKOVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${psd_fuzz_binary_dir} --parallel ${KOVO_FUZZ_JOBS}
    INSTALL_COMMAND ""
    # Parser and base sources change outside this project's view: let its own build decide.
    BUILD_ALWAYS ON)
  add_test(NAME media_psd_parser_fuzz
    COMMAND ${CMAKE_COMMAND} -DNAME=psd_parser -DFUZZER=${psd_fuzz_binary_dir}/psd_fuzz
            -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/psd -DSCRATCH=${psd_fuzz_binary_dir}/scratch-psd
            -DSECONDS=3 -P ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.cmake)
  set_tests_properties(media_psd_parser_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
endif()
