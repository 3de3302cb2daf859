# The archive engine's fuzz targets (built in tests/fuzz), each run for a few seconds.
kovo_add_fuzz_test(archive_zip_reader_fuzz TARGET zip_reader_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/zip SECONDS 3)
kovo_add_fuzz_test(archive_inflate_fuzz TARGET inflate_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/inflate SECONDS 3)
foreach(coder bzip2 ppmd shrink reduce implode dcl)
  kovo_add_fuzz_test(archive_${coder}_fuzz TARGET ${coder}_fuzz
                     SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/${coder} SECONDS 2)
endforeach()
