# The engine under libFuzzer: a project of its own, built with clang
# whatever compiler builds the rest, and run for a few seconds as a test.
find_program(KOVO_CLANGXX NAMES clang++ clang++-14)
if(KOVO_CLANGXX)
  include(ExternalProject)
  set(KOVO_FUZZ_JOBS 2 CACHE STRING "Parallel jobs for building the fuzz target")
  set(fuzz_binary_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  ExternalProject_Add(zip_reader_fuzz_project
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${fuzz_binary_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KOVO_CLANGXX} -DCMAKE_BUILD_TYPE=Release
               -DKOVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${fuzz_binary_dir} --parallel ${KOVO_FUZZ_JOBS}
    INSTALL_COMMAND ""
    # Engine sources change outside this project's view: let its own build decide.
    BUILD_ALWAYS ON)
  add_test(NAME archive_zip_reader_fuzz
    COMMAND ${CMAKE_COMMAND} -DNAME=zip_reader -DFUZZER=${fuzz_binary_dir}/zip_reader_fuzz
            -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/zip -DSCRATCH=${fuzz_binary_dir}/scratch-corpus
            -DSECONDS=3 -P ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.cmake)
  set_tests_properties(archive_zip_reader_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
  add_test(NAME archive_inflate_fuzz
    COMMAND ${CMAKE_COMMAND} -DNAME=inflate -DFUZZER=${fuzz_binary_dir}/inflate_fuzz
            -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/inflate -DSCRATCH=${fuzz_binary_dir}/scratch-inflate
            -DSECONDS=3 -P ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.cmake)
  set_tests_properties(archive_inflate_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
  # ciphers, bzip2, PPMd, legacy methods
  foreach(coder bzip2 ppmd shrink reduce implode dcl)
    add_test(NAME archive_${coder}_fuzz
      COMMAND ${CMAKE_COMMAND} -DNAME=${coder} -DFUZZER=${fuzz_binary_dir}/${coder}_fuzz
              -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/${coder}
              -DSCRATCH=${fuzz_binary_dir}/scratch-${coder}
              -DSECONDS=2 -P ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.cmake)
    set_tests_properties(archive_${coder}_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
  endforeach()
endif()
