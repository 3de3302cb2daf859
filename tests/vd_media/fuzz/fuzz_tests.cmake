# The Photoshop parser's fuzz target (built in tests/fuzz), run for a few seconds.
kovo_add_fuzz_test(media_psd_parser_fuzz TARGET psd_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/psd SECONDS 3)
# The image, GIF, movie and sound readers' fuzz targets, each run for a few seconds.
foreach(reader image gif movie sound)
  kovo_add_fuzz_test(media_${reader}_fuzz TARGET ${reader}_fuzz
                     SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/${reader} SECONDS 3)
endforeach()
