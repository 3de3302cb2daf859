# Runs a fuzz target over its seed corpus; new inputs go to a scratch folder,
# never into the source tree. The seed is fixed, so a slower machine runs a
# prefix of the same inputs rather than different ones.
#   cmake -DNAME=<what> -DFUZZER=<binary> -DSEEDS=<folder> -DSCRATCH=<folder>
#         -DSECONDS=3 [-DINPUT_SECONDS=20] -P run_fuzz.cmake
# INPUT_SECONDS is the wall-clock limit of one input (libFuzzer's -timeout).
if(NOT INPUT_SECONDS)
  set(INPUT_SECONDS 20)
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(
  COMMAND ${FUZZER} -seed=1 -runs=20000 -max_total_time=${SECONDS} -timeout=${INPUT_SECONDS}
          -rss_limit_mb=2048 -print_final_stats=1 ${SCRATCH} ${SEEDS}
  RESULT_VARIABLE result)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the ${NAME} fuzz target failed (${result})")
endif()
