# The content library's fuzz target (built in tests/fuzz), run for a few seconds.
kovo_add_fuzz_test(library_files_fuzz TARGET library_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/library SECONDS 3)
