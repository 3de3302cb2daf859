# The Photoshop parser under libFuzzer.
kovo_add_fuzzer(psd_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_psd.cpp LINKS vd_media)
# Still images through the image library, the animated GIF reader, movies and sound files under
# libFuzzer; their seeds are made by scripts/make-fuzz-seeds.
foreach(reader image gif movie sound)
  kovo_add_fuzzer(${reader}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${reader}_fuzz.cpp LINKS vd_media)
endforeach()
