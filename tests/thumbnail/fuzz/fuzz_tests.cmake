# The thumbnail provider's fuzz target (built in tests/fuzz), run for a few seconds.
kovo_add_fuzz_test(thumbnail_get_thumbnail_fuzz TARGET thumbnail_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus SECONDS 3)
