# The thumbnail provider under libFuzzer, without its registration (which only writes the
# registry), on its own copy of the archive engine as the handler links it.
set(handler ${KOVO_SOURCE_DIR}/thumbnail)
kovo_add_fuzzer(thumbnail_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_thumbnail.cpp
          ${handler}/thumbnailmodule.cpp
          ${handler}/classfactory.cpp
          ${handler}/kovothumbnailprovider.cpp
          ${handler}/thumbnailbitmap.cpp
          ${handler}/base64.cpp
          ${handler}/archive_read_calls.cpp
  LINKS archive_engine freeimage ${CMAKE_DL_LIBS})
target_include_directories(thumbnail_fuzz PRIVATE ${handler} ${KOVO_SOURCE_DIR}/tests)
