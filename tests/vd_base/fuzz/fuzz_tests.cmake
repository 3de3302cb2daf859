# The 2D software renderer under libFuzzer: a project of its own, built with clang whatever
# compiler builds the rest, and run for a few seconds as a test over its seed inputs.
find_program(KOVO_CLANGXX NAMES clang++ clang++-14)
find_program(KOVO_CLANG NAMES clang clang-14)
if(KOVO_CLANGXX AND KOVO_CLANG)
  include(ExternalProject)
  set(KOVO_FUZZ_JOBS 2 CACHE STRING "Parallel jobs for building the fuzz targets")
  set(render_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  ExternalProject_Add(render_fuzz_project
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${render_fuzz_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KOVO_CLANGXX} -DCMAKE_C_COMPILER=${KOVO_CLANG}
               -DCMAKE_BUILD_TYPE=Release -DKOVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
               -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${render_fuzz_dir} --parallel ${KOVO_FUZZ_JOBS}
    INSTALL_COMMAND ""
    # The renderer's sources change outside this project's view: let its own build decide.
    BUILD_ALWAYS ON)
  add_test(NAME vd_base_render_fuzz
    COMMAND ${CMAKE_COMMAND} -DNAME=render -DFUZZER=${render_fuzz_dir}/render_fuzz
            -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/render
            -DSCRATCH=${render_fuzz_dir}/scratch-render
            -DSECONDS=3 -P ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.cmake)
  set_tests_properties(vd_base_render_fuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
endif()
