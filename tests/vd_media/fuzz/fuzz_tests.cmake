# The Photoshop parser's fuzz target (built in tests/fuzz), run for a few seconds.
kovo_add_fuzz_test(media_psd_parser_fuzz TARGET psd_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/psd SECONDS 3)
# The image, GIF, movie and sound readers' fuzz targets, each run for a few seconds.
foreach(reader image gif movie sound)
  kovo_add_fuzz_test(media_${reader}_fuzz TARGET ${reader}_fuzz
                     SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/${reader} SECONDS 3)
endforeach()
# The program's own picture readers, straight, a few seconds over the image target's seeds.
kovo_add_fuzz_test(media_own_readers_fuzz TARGET own_readers_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/image SECONDS 3)
# The sound-file decode's guard against libsndfile alone, a few seconds; its seeds include files
# that spin the library, each tried within the guard's short bound and the oracle's.
kovo_add_fuzz_test(media_sound_guard_fuzz TARGET sound_guard_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/sound_guard SECONDS 3)
