# The glyph sets of the built-in bitmap fonts, generated at build time from DejaVu Sans
# (Debian package fonts-dejavu-core) by vd_fontgen. FreeType comes from the "# fonts" block of
# vd_base's CMakeLists.txt.
find_file(KOVO_GLYPH_FONT_REGULAR DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
find_file(KOVO_GLYPH_FONT_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)

add_executable(vd_fontgen ${CMAKE_CURRENT_LIST_DIR}/fontgen.cpp)
target_link_libraries(vd_fontgen PRIVATE PkgConfig::FREETYPE)

set(_kovo_glyphs ${CMAKE_CURRENT_BINARY_DIR}/drawing/vd_builtinglyphs.cpp)
add_custom_command(OUTPUT ${_kovo_glyphs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/drawing
  COMMAND vd_fontgen ${KOVO_GLYPH_FONT_REGULAR} ${KOVO_GLYPH_FONT_BOLD} ${_kovo_glyphs}
  DEPENDS vd_fontgen ${KOVO_GLYPH_FONT_REGULAR} ${KOVO_GLYPH_FONT_BOLD}
  COMMENT "Generating the built-in glyph sets"
  VERBATIM)
target_sources(vd_base PRIVATE ${_kovo_glyphs})
