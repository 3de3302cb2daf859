# Read by CTest, through a test program's include file: registers one test per GoogleTest suite of
# the program, named program:Suite, which runs the suite's tests in one process
# (`--gtest_filter=Suite.*`). A program that starts in a second would otherwise pay that second
# again for every test it holds. The program's name keeps the names apart: two programs may hold
# suites of one name, and CTest would give both the properties set last for that name.
#
# With KOVO_TEST_EACH set in the environment, one test per GoogleTest test instead, named
# program:Suite.Test, so that `KOVO_TEST_EACH=1 ctest -R ':Suite\.Test$'` runs that test alone.
#
# The program's list of tests is kept beside it and asked again only when the program changed.
#
# Each test writes GoogleTest's XML report to a file of its own in the RESULTS folder, named after
# the test (a '/' of a parameterised suite's name as '+'): CTest counts a skipped test as passed,
# and scripts/test reads the reports to name the tests that skipped.

# kovo_add_gtest_suites(PROGRAM path NAME target LIST_FILE path WORKING_DIRECTORY dir DATA dir
#                       RESULTS dir)
function(kovo_add_gtest_suites)
  cmake_parse_arguments(K "" "PROGRAM;NAME;LIST_FILE;WORKING_DIRECTORY;DATA;RESULTS" "" ${ARGN})
  if(NOT EXISTS "${K_PROGRAM}")
    # Not built: one failing test says so, as CTest would for a missing program.
    add_test("${K_NAME}_NOT_BUILT" "${K_NAME}_NOT_BUILT")
    return()
  endif()
  if(NOT EXISTS "${K_LIST_FILE}" OR "${K_PROGRAM}" IS_NEWER_THAN "${K_LIST_FILE}")
    execute_process(COMMAND "${K_PROGRAM}" --gtest_list_tests
                    WORKING_DIRECTORY "${K_WORKING_DIRECTORY}"
                    TIMEOUT 120
                    OUTPUT_VARIABLE listed
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${K_PROGRAM} --gtest_list_tests failed (${result}):\n${listed}")
    endif()
    file(WRITE "${K_LIST_FILE}.part" "${listed}")
    file(RENAME "${K_LIST_FILE}.part" "${K_LIST_FILE}")
  endif()
  # The comments ("# GetParam() = ...") may hold any character, a list's separator and brackets
  # included: they go before the text is split into lines.
  file(READ "${K_LIST_FILE}" listed)
  string(REGEX REPLACE " *#[^\n]*" "" listed "${listed}")
  string(REGEX REPLACE "[][;]" "" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")

  set(each "$ENV{KOVO_TEST_EACH}")
  set(suite "")
  set(suites "")
  foreach(line IN LISTS lines)
    # A suite's line ends with a dot; its tests follow, indented. Anything else (gtest_main's
    # greeting) is neither.
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      # A disabled suite runs nothing; its tests are not counted.
      if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
        set(suite "")
      endif()
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
      set(test "${CMAKE_MATCH_1}")
      if(test MATCHES "^DISABLED_" OR test MATCHES "/DISABLED_")
        continue()
      endif()
      if(each)
        _kovo_add_gtest("${K_NAME}:${suite}.${test}" "${suite}.${test}" "${suite}" 1)
      elseif(NOT DEFINED count_${suite})
        list(APPEND suites "${suite}")
        set(count_${suite} 1)
      else()
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    _kovo_add_gtest("${K_NAME}:${suite}" "${suite}.*" "${suite}" ${count_${suite}})
  endforeach()
endfunction()

# One CTest test running the program's tests that match filter. The suites that look at the shared
# X display (screenshots, keyboard focus) run one at a time: a window of another test would cover
# theirs or take their keys.
macro(_kovo_add_gtest test_name filter suite_name count)
  # An argument rather than GTEST_OUTPUT in the environment: a test program the test starts as a
  # child would take that too and write over the report.
  string(REPLACE "/" "+" kovo_report "${test_name}")
  add_test("${test_name}" "${K_PROGRAM}" "--gtest_filter=${filter}"
           "--gtest_output=xml:${K_RESULTS}/${kovo_report}.xml")
  # A test that hangs still ends the run; a suite gets time for each of its tests, as slow as a
  # loaded two-core machine makes them.
  math(EXPR kovo_timeout "240 + 60 * ${count}")
  if(kovo_timeout GREATER 1800)
    set(kovo_timeout 1800)
  endif()
  # No test reaches or starts a session bus: without an address, libdbus (SDL's, on a display)
  # launches a bus of its own that outlives the run. An address of no known kind connects nowhere.
  set_tests_properties("${test_name}" PROPERTIES
    WORKING_DIRECTORY "${K_WORKING_DIRECTORY}"
    ENVIRONMENT "KOVO_TEST_DATA=${K_DATA};DBUS_SESSION_BUS_ADDRESS=disabled:"
    TIMEOUT ${kovo_timeout}
    LABELS "${K_NAME}")
  # Suites that run the program itself as a child process are end-to-end tests.
  if("${suite_name}" MATCHES "Program$")
    set_tests_properties("${test_name}" PROPERTIES LABELS "${K_NAME};e2e")
  endif()
  if("${suite_name}" MATCHES "(OnDisplay|OnScreen|DisplayTest)$")
    set_tests_properties("${test_name}" PROPERTIES RESOURCE_LOCK x_display)
  endif()
endmacro()
