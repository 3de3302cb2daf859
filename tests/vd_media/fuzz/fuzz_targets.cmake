# The Photoshop parser under libFuzzer.
kovo_add_fuzzer(psd_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_psd.cpp LINKS vd_media)
