# Builds the fuzz project (tests/fuzz) as an external project with clang. It runs after every
# other target of the build, with the build's own job count, so KOVO_JOBS bounds every compile.
# kovo_add_fuzz_test(name TARGET target SEEDS folder SECONDS n [INPUT_SECONDS n]) runs one target
# as a test.
find_program(KOVO_CLANGXX NAMES clang++ clang++-14)
find_program(KOVO_CLANG NAMES clang clang-14)
set(KOVO_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
if(KOVO_CLANGXX AND KOVO_CLANG)
  include(ExternalProject)
  ExternalProject_Add(kovo_fuzz_project
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${KOVO_FUZZ_DIR}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KOVO_CLANGXX} -DCMAKE_C_COMPILER=${KOVO_CLANG}
               -DCMAKE_BUILD_TYPE=Release -DKOVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
               -DKOVO_PCH=${KOVO_PCH}
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
               -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${KOVO_FUZZ_DIR} --parallel ${KOVO_FUZZ_JOBS}
    INSTALL_COMMAND ""
    # The sources change outside this project's view: let its own build decide.
    BUILD_ALWAYS ON)
endif()

# INPUT_SECONDS is libFuzzer's wall-clock limit for one input (20 unless given): a target whose
# input may wait out the program's own time bounds (a decode child's, which a loaded machine
# reaches by their wall-clock part) gives one that holds them all. The test's own limit holds
# the seeds' run, the few seconds of fuzzing and three inputs at that limit.
function(kovo_add_fuzz_test name)
  cmake_parse_arguments(F "" "TARGET;SEEDS;SECONDS;INPUT_SECONDS" "" ${ARGN})
  if(NOT TARGET kovo_fuzz_project)
    return()
  endif()
  if(NOT F_INPUT_SECONDS)
    set(F_INPUT_SECONDS 20)
  endif()
  math(EXPR timeout "60 + 3 * ${F_INPUT_SECONDS}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DNAME=${F_TARGET} -DFUZZER=${KOVO_FUZZ_DIR}/${F_TARGET}
            -DSEEDS=${F_SEEDS} -DSCRATCH=${KOVO_FUZZ_DIR}/scratch-${name}
            -DSECONDS=${F_SECONDS} -DINPUT_SECONDS=${F_INPUT_SECONDS}
            -P ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS fuzz)
endfunction()

# Called once every target exists: the fuzz project waits for all of them.
function(kovo_fuzz_project_goes_last)
  if(NOT TARGET kovo_fuzz_project)
    return()
  endif()
  kovo_targets_under(${PROJECT_SOURCE_DIR} targets)
  list(REMOVE_ITEM targets kovo_fuzz_project)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded AND NOT t MATCHES "^(Continuous|Experimental|Nightly)")
      add_dependencies(kovo_fuzz_project ${t})
    endif()
  endforeach()
endfunction()
