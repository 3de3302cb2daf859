# Runs the fuzz target for a few seconds over the seed corpus; new inputs go
# to a scratch folder, never into the source tree.
#   cmake -DFUZZER=<binary> -DSEEDS=<folder> -DSCRATCH=<folder> -DSECONDS=3 -P run_fuzz.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048
          -print_final_stats=1 ${SCRATCH} ${SEEDS}
  RESULT_VARIABLE result)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the zip reader fuzz target failed (${result})")
endif()
