target_sources(vd_base PRIVATE
  # pixel buffers, blend tables, blits, compositing
  drawing/vd_pixelbuffer.cpp
  drawing/vd_baseimage.cpp
  drawing/vd_blendtables.cpp
  drawing/vd_premultiply.cpp
  drawing/vd_pixelbuffer_blit.cpp
  drawing/vd_blitscaled.cpp
  drawing/vd_dithernoise.cpp
  drawing/vd_pixelbuffer_convert.cpp
  drawing/vd_composite.cpp
  drawing/vd_composite_sse2.cpp
  drawing/vd_composite_avx2.cpp
  drawing/vd_blendmodes.cpp
  drawing/vd_blendpixel.cpp
  drawing/vd_pixelbuffer_composite.cpp
  # palette, colour, filters, alpha, adjustments
  drawing/vd_palette.cpp
  drawing/vd_colorops.cpp
  drawing/vd_themecolors.cpp
  drawing/vd_blurkernel.cpp
  drawing/vd_blur.cpp
  drawing/vd_blur_sse2.cpp
  drawing/vd_blur_avx2.cpp
  drawing/vd_pixelbuffer_blur.cpp
  drawing/vd_pixelbuffer_filters.cpp
  drawing/vd_median_reference.cpp
  drawing/vd_pixelbuffer_noise.cpp
  drawing/vd_pixelbuffer_adjust.cpp
  drawing/vd_pixelbuffer_alpha.cpp
  # rasterisers, memory cache
  drawing/vd_rowtable.cpp
  drawing/vd_scanlinerasterizer.cpp
  drawing/vd_cellsort.cpp
  drawing/vd_scanlinepaint.cpp
  drawing/vd_scanlinepaint_sse2.cpp
  drawing/vd_memorycacheentry.cpp
  drawing/vd_memorycache.cpp
  drawing/vd_raster.cpp
  drawing/vd_raster_spans.cpp
  # fonts
  drawing/vd_font.cpp
  drawing/vd_fontfile.cpp
  drawing/vd_fontlibrary.cpp
  drawing/vd_installedfonts.cpp
  drawing/vd_interfacefonts.cpp
  # mip pyramid, depth rasteriser
  drawing/vd_mippyramid.cpp
  drawing/vd_raster3d.cpp
  drawing/vd_raster3d_spans.cpp
  # 2D renderer
  drawing/vd_graphics.cpp
  drawing/vd_graphics_shapes.cpp
  drawing/vd_graphics_batch.cpp
  drawing/vd_graphics_lines.cpp
  drawing/vd_graphics_images.cpp
  drawing/vd_graphics_masking.cpp
  drawing/vd_rectshadow.cpp
  # OpenGL renderer, texture cache
  drawing/vd_glpixelscale.cpp
  drawing/vd_texturecacheentry.cpp
  drawing/vd_texturecache.cpp
  drawing/vd_graphics_opengl_fixed.cpp
  drawing/vd_graphics_opengl_fixed_stamps.cpp
  # textured spans, raster polygons, brush strokes
  drawing/vd_graphics_view.cpp
  drawing/xgraphics.cpp
  drawing/xgraphics_spans.cpp
  drawing/xgraphics_brush.cpp
)
# fonts: the built-in glyph sets, generated at build time
include(drawing/fontgen/fontgen.cmake)
