# The 2D software renderer under libFuzzer: shapes, lines, curves, dots, grids and scaled images
# with clips and transforms taken from the input.
kovo_add_fuzzer(render_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/render_fuzz_input.cpp
  LINKS vd_base)
# The font reader (FreeType by path) under libFuzzer.
kovo_add_fuzzer(font_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_fuzz.cpp LINKS vd_base)
