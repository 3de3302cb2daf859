# The 2D renderer's fuzz target (built in tests/fuzz), run for a few seconds over its seeds.
kovo_add_fuzz_test(vd_base_render_fuzz TARGET render_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/render SECONDS 3)
# The font reader's fuzz target, run for a few seconds over its seeds.
kovo_add_fuzz_test(vd_base_font_fuzz TARGET font_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/font SECONDS 3)
