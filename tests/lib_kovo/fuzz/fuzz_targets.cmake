# The JSON and older text document readers under libFuzzer.
foreach(reader json text)
  kovo_add_fuzzer(kovodoc_${reader}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/kovodoc_${reader}_fuzz.cpp
                  LINKS lib_kovo)
endforeach()
# The SVG and EPS importers under libFuzzer.
foreach(format svg eps)
  kovo_add_fuzzer(${format}import_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${format}import_fuzz.cpp
                  LINKS lib_kovo)
endforeach()
# The OBJ, MTL and OFF readers of 3D models under libFuzzer.
kovo_add_fuzzer(mesh3dimport_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mesh3dimport_fuzz.cpp
                LINKS lib_kovo)
# A whole document read and rendered at its first frame under libFuzzer.
kovo_add_fuzzer(kovodoc_render_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/kovodoc_render_fuzz.cpp
                LINKS lib_kovo)
# The settings files a user keeps or is handed (the exporter's settings, batch profiles, exporter
# queues, brush packages, keyboard shortcuts, the preference store, media presets) under
# libFuzzer, in one target: the first byte picks the reader.
kovo_add_fuzzer(settingsfiles_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/settingsfiles_fuzz.cpp
                LINKS lib_kovo)
