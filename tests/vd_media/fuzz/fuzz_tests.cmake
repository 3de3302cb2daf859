# The Photoshop parser's fuzz target (built in tests/fuzz), run for a few seconds.
kovo_add_fuzz_test(media_psd_parser_fuzz TARGET psd_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/psd SECONDS 3)
# The image, GIF and movie readers' fuzz targets, each run for a few seconds.
foreach(reader image gif movie)
  kovo_add_fuzz_test(media_${reader}_fuzz TARGET ${reader}_fuzz
                     SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/${reader} SECONDS 3)
endforeach()
# The loader with the wall, over the image target's seeds and what a second makes of them: every
# file answered, none harming the program. The decoders' own coverage is the image target's.
kovo_add_fuzz_test(media_image_wall_fuzz TARGET image_wall_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/image SECONDS 1)
# The sound readers' target, under the program's own decode bounds: an input on which a decoder
# spins may wait out the wall-clock bound of 25 s of each of its two decodes on a loaded machine.
kovo_add_fuzz_test(media_sound_fuzz TARGET sound_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/sound SECONDS 3 INPUT_SECONDS 75)
# The program's own picture readers, straight, a few seconds over the image target's seeds.
kovo_add_fuzz_test(media_own_readers_fuzz TARGET own_readers_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/image SECONDS 3)
# The sound-file decode's guard against libsndfile alone, a few seconds; its seeds include files
# that spin the library, each tried within the guard's short bound and the oracle's.
# Its inputs hold the oracle's and the guard's wall-clock bounds (15 s and 5 s) at any load.
kovo_add_fuzz_test(media_sound_guard_fuzz TARGET sound_guard_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/sound_guard SECONDS 3 INPUT_SECONDS 40)
