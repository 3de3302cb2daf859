# The document readers' fuzz targets (built in tests/fuzz), each run for a few seconds.
foreach(reader json text)
  kovo_add_fuzz_test(lib_kovo_${reader}_reader_fuzz TARGET kovodoc_${reader}_fuzz
                     SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/${reader} SECONDS 3)
endforeach()
# The importers' fuzz targets, each run for a few seconds.
foreach(format svg eps)
  kovo_add_fuzz_test(lib_kovo_${format}_import_fuzz TARGET ${format}import_fuzz
                     SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/${format} SECONDS 3)
endforeach()
# The 3D model readers' fuzz target, run for a few seconds.
kovo_add_fuzz_test(lib_kovo_mesh3d_import_fuzz TARGET mesh3dimport_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/mesh3d SECONDS 3)
# The whole-document render's fuzz target, run for a few seconds.
kovo_add_fuzz_test(lib_kovo_render_fuzz TARGET kovodoc_render_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/render SECONDS 3)
# The settings files' fuzz target, run for a few seconds.
kovo_add_fuzz_test(lib_kovo_settingsfiles_fuzz TARGET settingsfiles_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/settingsfiles SECONDS 3)
