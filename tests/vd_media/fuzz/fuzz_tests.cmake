# The Photoshop parser's fuzz target (built in tests/fuzz), run for a few seconds.
kovo_add_fuzz_test(media_psd_parser_fuzz TARGET psd_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/psd SECONDS 3)
