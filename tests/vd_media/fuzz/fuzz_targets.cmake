# The Photoshop parser under libFuzzer.
kovo_add_fuzzer(psd_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_psd.cpp LINKS vd_media)
# Still images decoded in the fuzzer's own process as the decoding process decodes them, the
# animated GIF reader, movies and sound files under libFuzzer; their seeds are made by
# scripts/make-fuzz-seeds.
foreach(reader image gif movie sound)
  kovo_add_fuzzer(${reader}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${reader}_fuzz.cpp LINKS vd_media)
endforeach()
# Still images through the program's loader and the wall around the decoding process.
kovo_add_fuzzer(image_wall_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_wall_fuzz.cpp LINKS vd_media)
# The program's own picture readers called straight, without the decode wall.
kovo_add_fuzzer(own_readers_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/own_readers_fuzz.cpp LINKS vd_media)
# The sound-file decode's guard against libsndfile alone in a child process, which reads the files
# itself as the oracle.
pkg_check_modules(KOVO_FUZZ_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
kovo_add_fuzzer(sound_guard_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_guard_fuzz.cpp
                LINKS vd_media PkgConfig::KOVO_FUZZ_SNDFILE)
