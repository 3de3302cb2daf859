# The content library's index database and its location links under libFuzzer, in one target:
# the first byte picks which.
kovo_add_fuzzer(library_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_fuzz.cpp LINKS library)
