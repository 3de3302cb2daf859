set(drawing_test_sources
  # pixel buffers, blend tables, blits, compositing
  drawing/vd_pixelbuffer_test.cpp
  drawing/vd_baseimage_test.cpp
  drawing/vd_blendtables_test.cpp
  drawing/vd_premultiply_test.cpp
  drawing/vd_pixelbuffer_blit_test.cpp
  drawing/vd_pixelbuffer_convert_test.cpp
  drawing/vd_composite_test.cpp
  drawing/vd_blendmodes_test.cpp
  # palette, colour, filters, alpha, adjustments
  drawing/vd_palette_test.cpp
  drawing/vd_colorops_test.cpp
  drawing/vd_themecolors_test.cpp
  drawing/vd_blur_test.cpp
  drawing/vd_blurkernel_test.cpp
  drawing/vd_pixelbuffer_blur_test.cpp
  drawing/vd_pixelbuffer_filters_test.cpp
  drawing/vd_median_reference_test.cpp
  drawing/vd_pixelbuffer_noise_test.cpp
  drawing/vd_pixelbuffer_adjust_test.cpp
  drawing/vd_pixelbuffer_alpha_test.cpp
  # fonts
  drawing/vd_font_test.cpp
  drawing/vd_fontlibrary_test.cpp
  drawing/vd_installedfonts_test.cpp
  drawing/vd_interfacefonts_test.cpp
  # rasterisers, memory cache
  drawing/vd_scanlinerasterizer_test.cpp
  drawing/vd_cellsort_test.cpp
  drawing/vd_raster_test.cpp
  drawing/vd_memorycache_test.cpp
  # mip pyramid, depth rasteriser
  drawing/vd_mippyramid_test.cpp
  drawing/vd_raster3d_test.cpp
  # 2D renderer
  drawing/vd_graphics_test.cpp
  drawing/vd_graphics_shapes_test.cpp
  drawing/vd_graphics_batch_test.cpp
  drawing/vd_graphics_lines_test.cpp
  drawing/vd_graphics_images_test.cpp
  drawing/vd_graphics_masking_test.cpp
  drawing/vd_graphics_scene_test.cpp
  drawing/vd_graphics_strokes_pinned_test.cpp
  drawing/vd_graphics_hostile_test.cpp
  fuzz/render_fuzz_input.cpp
  drawing/vd_rectshadow_test.cpp
  # OpenGL renderer, texture cache
  drawing/gltestcontext.cpp
  drawing/vd_texturecache_test.cpp
  drawing/vd_graphics_opengl_fixed_test.cpp
  # textured spans, raster polygons, brush strokes
  drawing/vd_graphics_view_test.cpp
  drawing/xgraphics_test.cpp
  drawing/xgraphics_brush_test.cpp
  drawing/xgraphics_opengl_test.cpp
  drawing/vd_graphics_opengl_fixed_stamps_test.cpp
  # fonts: one mapping per font file
  drawing/vd_fontfile_test.cpp
)
if(drawing_test_sources)
  kovo_add_test(vd_base_drawing_tests SOURCES ${drawing_test_sources} LINKS vd_base)
endif()
# OpenGL renderer, texture cache: the tests draw through an off-screen OSMesa context.
if(TARGET vd_base_drawing_tests)
  target_link_libraries(vd_base_drawing_tests PRIVATE PkgConfig::OSMESA PkgConfig::GLU PkgConfig::GL)
  # The renderer's fuzz driver, and its seeds replayed as plain tests.
  target_include_directories(vd_base_drawing_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(vd_base_drawing_tests
    PRIVATE KOVO_RENDER_FUZZ_SEEDS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/render")
endif()
