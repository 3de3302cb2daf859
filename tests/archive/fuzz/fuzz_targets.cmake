# The archive engine under libFuzzer: the zip reader, the inflate kernels fast against reference,
# and one target per decoder (bzip2, PPMd and the older PKWARE methods).
kovo_add_fuzzer(zip_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_reader_fuzz.cpp LINKS archive_engine)
foreach(coder inflate bzip2 ppmd shrink reduce implode dcl)
  kovo_add_fuzzer(${coder}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_${coder}.cpp LINKS archive_engine)
endforeach()
